/*
 * Decompresses a Brotli stream held in memory through the library's streaming decoder. It calls
 * the decoder repeatedly and doubles the output buffer until the stream ends, and the unique_ptr
 * with DecoderDeleter destroys the decoder on every return.
 */
#include "brotli_decoder.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

} // namespace

std::optional<std::vector<uint8_t>> brotli_decompress(std::span<const uint8_t> stream)
{
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder)
        return std::nullopt;

    // Text compresses about three to one; start there and grow as needed.
    std::vector<uint8_t> output(std::max<size_t>(stream.size() * 4, 4096));
    size_t produced = 0;
    size_t availableIn = stream.size();
    const uint8_t* nextIn = stream.data();
    for (;;) {
        size_t availableOut = output.size() - produced;
        uint8_t* nextOut = output.data() + produced;
        auto result = BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        // Each call resumes into the unused tail of the buffer, and the space left afterwards
        // gives the running total written.
        produced = output.size() - availableOut;
        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            if (availableIn)
                return std::nullopt;
            output.resize(produced);
            return output;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            // For example, a 1000-byte input starts with 4096 bytes of output space, then grows to
            // 8192, 16384 and so on.
            output.resize(output.size() * 2);
            break;
        // Every input byte was handed to the first call, so a request for more input cannot be
        // met.
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        case BROTLI_DECODER_RESULT_ERROR:
            return std::nullopt;
        }
    }
}

} // namespace platform
