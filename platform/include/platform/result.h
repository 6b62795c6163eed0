// A small value-or-error type. Platform operations report failures through
// it; callers that do not care simply drop the result.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace platform {

struct Error {
    std::string message;
};

// The converting constructors let a function return either a T or an Error directly. ok() is true
// exactly when a value is held, and error() means something only when it is false. value()
// dereferences the optional without a check, so call it only after ok().
template<typename T>
class Result {
public:
    Result(T value)
        : m_value(std::move(value))
    {
    }
    Result(Error error)
        : m_error(std::move(error))
    {
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    T& value() { return *m_value; }
    const T& value() const { return *m_value; }
    T value_or(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    const Error& error() const { return m_error; }

private:
    std::optional<T> m_value;
    Error m_error;
};

template<>
class Result<void> {
public:
    // Default construction is success: `return { };` reports success, and only an Error makes ok()
    // false.
    Result() = default;
    Result(Error error)
        : m_failed(true)
        , m_error(std::move(error))
    {
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return m_error; }

private:
    bool m_failed { false };
    Error m_error;
};

inline Error make_error(std::string message) { return Error { std::move(message) }; }

} // namespace platform
