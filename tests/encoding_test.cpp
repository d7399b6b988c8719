// Files in another encoding: read as UTF-8 chunk by chunk, a character cut
// by a chunk's end kept whole, bytes no text of it refused where they are,
// and the results written back in it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "csv/encoding.h"

namespace {

using korvela::csv::DecodedInput;
using korvela::csv::EncodedOutput;
using korvela::csv::EncodingProblem;

std::string Read(DecodedInput& in) {
    std::ostringstream out;
    out << in.stream().rdbuf();
    return out.str();
}

TEST(Encoding, AWindowsExportReadsAsUtf8AndWritesBackTheSameBytes) {
    // Longer than a chunk, so that characters stand at its borders.
    std::string cp1252 = "Zeit;Leitf\xe4higkeit\r\n";
    std::string utf8 = "Zeit;Leitfähigkeit\r\n";
    for (int i = 0; i < 20000; ++i) {
        cp1252 += "01.01.2026;St\xf6rung\r\n";
        utf8 += "01.01.2026;Störung\r\n";
    }
    std::istringstream source(cp1252);
    DecodedInput in(source, "cp1252", "export.csv");
    EXPECT_EQ(Read(in), utf8);
    EXPECT_EQ(in.problem(), "");
    EXPECT_EQ(in.sourceBytes(), cp1252.size());

    std::ostringstream sink;
    EncodedOutput out(sink, "cp1252");
    out.stream() << utf8;
    EXPECT_TRUE(out.finish());
    EXPECT_EQ(sink.str(), cp1252);
}

TEST(Encoding, BytesNoTextOfItAreRefusedWhereTheyAre) {
    // UTF-8 cut by the chunk's end reads whole; a byte that is no UTF-8 stops.
    std::string text(65535, 'a');
    text += "ä\nb\n\xff\n";
    std::istringstream source(text);
    DecodedInput in(source, "utf-8", "export.csv");
    const std::string read = Read(in);
    EXPECT_EQ(read, text.substr(0, text.size() - 2));
    EXPECT_EQ(in.problem(),
              "export.csv: line 3 holds b'\\xff', which is no utf-8 text; say the file's "
              "encoding with --encoding, such as --encoding cp1252 for a Windows export");

    std::ostringstream sink;
    EncodedOutput out(sink, "cp1252");
    out.stream() << "a\nΩ\n";
    EXPECT_FALSE(out.finish());
    EXPECT_EQ(out.problem(), "\"Ω\" on line 2 of the output cannot be written in cp1252");
}

TEST(Encoding, OnlyEncodingsThatWriteAsciiAsAsciiAreTaken) {
    for (const char* name : {"utf-8", "UTF8", "cp1252", "windows-1252", "latin-1", "iso-8859-15"}) {
        EXPECT_EQ(EncodingProblem("--encoding", name), "") << name;
    }
    EXPECT_EQ(EncodingProblem("--encoding", "utf-16"),
              "--encoding: \"utf-16\" does not write digits and separators as ASCII does, so no "
              "export in it can be read by korvela; save it as UTF-8 or cp1252");
    EXPECT_EQ(EncodingProblem("--encoding", "klingon"),
              "--encoding: \"klingon\" is no encoding korvela knows (such as \"utf-8\" or "
              "\"cp1252\")");
}

}  // namespace
