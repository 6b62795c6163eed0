// Build-time tool: turns a file into a C++ source holding its bytes as
// constant data, optionally compressed as one Brotli stream.
//
//   embed [--brotli] SYMBOL INPUT OUTPUT
//
// The output defines, in namespace vornik::embedded,
//   extern const unsigned char SYMBOL[];
//   extern const std::size_t SYMBOL_size;
#include <brotli/encode.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

static std::vector<unsigned char> compress(const std::vector<unsigned char>& input)
{
    std::vector<unsigned char> output(BrotliEncoderMaxCompressedSize(input.size()) + 64);
    size_t encoded_size = output.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, input.size(),
            input.data(), &encoded_size, output.data())) {
        std::cerr << "embed: brotli compression failed\n";
        std::exit(1);
    }
    output.resize(encoded_size);
    return output;
}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    bool brotli = false;
    if (!args.empty() && args.front() == "--brotli") {
        brotli = true;
        args.erase(args.begin());
    }
    if (args.size() != 3) {
        std::cerr << "usage: embed [--brotli] SYMBOL INPUT OUTPUT\n";
        return 2;
    }
    const std::string& symbol = args[0];
    std::ifstream in(args[1], std::ios::binary);
    if (!in) {
        std::cerr << "embed: cannot read " << args[1] << "\n";
        return 1;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (brotli)
        bytes = compress(bytes);

    std::string out;
    out += "// Generated from " + args[1] + "; do not edit.\n#include <cstddef>\n\nnamespace vornik::embedded {\n\n";
    out += "extern const unsigned char " + symbol + "[];\nextern const std::size_t " + symbol + "_size;\n\n";
    out += "alignas(16) const unsigned char " + symbol + "[] = {";
    char cell[8];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0)
            out += "\n    ";
        std::snprintf(cell, sizeof cell, "%u,", bytes[i]);
        out += cell;
    }
    if (bytes.empty())
        out += "0";
    out += "\n};\nconst std::size_t " + symbol + "_size = " + std::to_string(bytes.size()) + ";\n\n} // namespace vornik::embedded\n";

    std::ofstream file(args[2], std::ios::binary | std::ios::trunc);
    file << out;
    return file ? 0 : 1;
}
