#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/zip/dos_time.hpp"
#include "platform/zip/entry_name.hpp"
#include "platform/zip/zip_reader.hpp"
#include "platform/zip/zip_writer.hpp"
#include "tests/support/zip_header_patch.hpp"

#include <cstdio>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>
#include <gtest/gtest.h>

namespace platform::zip {
namespace {

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

class ZipTest : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return tmp_.path() + "/" + name; }
    fs::TempDir tmp_ = fs::TempDir::create().value();
};

TEST_F(ZipTest, WrittenArchiveIsReadByUnzipAndByTheReader) {
    const std::string path = at("p.kpar");
    const std::uint32_t when = dos_datetime_from_unix(1741824000); // 2025-03-13 00:00:00 UTC
    auto writer = ZipWriter::create(path).value();
    const std::string big(100000, 'a');
    ASSERT_TRUE(writer.start_entry("src/a.sysml", {Method::Stored, 0100644, when}).has_value());
    ASSERT_TRUE(writer.write("package A;").has_value());
    ASSERT_TRUE(writer.start_entry("\xc3\xa4.sysml", {Method::Deflated, 0100644, when}).has_value());
    ASSERT_TRUE(writer.write(big).has_value());
    ASSERT_TRUE(writer.start_entry(".project.json", {Method::Deflated, 0100644, when}).has_value());
    ASSERT_TRUE(writer.finish().has_value());

    EXPECT_NE(run("unzip -t '" + path + "'").find("No errors detected"), std::string::npos);
    const std::string listing = run("unzip -Z '" + path + "'");
    EXPECT_NE(listing.find("-rw-r--r--"), std::string::npos) << listing;
    EXPECT_NE(listing.find("25-Mar-13 00:00"), std::string::npos) << listing;
    EXPECT_EQ(run("unzip -Z1 '" + path + "'"), "src/a.sysml\n\xc3\xa4.sysml\n.project.json\n");

    auto reader = ZipReader::open(path).value();
    ASSERT_EQ(reader.size(), 3u);
    const auto first = reader.entry(0).value();
    EXPECT_EQ(first.name, "src/a.sysml");
    EXPECT_EQ(first.method, 0);
    EXPECT_EQ(first.unix_mode.value(), 0100644u);
    EXPECT_EQ(first.dos_datetime, when);
    EXPECT_EQ(reader.entry(1)->method, 8);
    EXPECT_LT(reader.entry(1)->compressed_size, 1000u);
    EXPECT_EQ(reader.find("\xc3\xa4.sysml").value(), 1u);
    EXPECT_FALSE(reader.find("src/A.sysml").has_value());
    EXPECT_EQ(reader.read_to_string(1).value(), big);
    EXPECT_EQ(reader.read_to_string(2).value(), "");
    // A stored entry's bytes sit at its data offset.
    const std::string raw = fs::fs_read(path).value();
    EXPECT_EQ(raw.substr(reader.data_offset(0).value(), 10), "package A;");
}

// Whole entries, compressed in one pass, are the same format: `unzip` tests them clean, the
// reader gets every byte back, and the flags and times are those of streamed entries.
TEST_F(ZipTest, WholeEntriesAreDeflatedInOnePass) {
    const std::string path = at("whole.kpar");
    const std::uint32_t when = dos_datetime_from_unix(1741824000);
    std::string mixed;
    for (int i = 0; i < 200000; ++i)
        mixed.push_back(static_cast<char>((i * 7919) % 251));
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"empty.sysml", ""},
        {"src/a.sysml", "package A;\n"},
        {"\xc3\xa4.sysml", std::string(300000, 'a')},
        {"binary.bin", mixed},
    };
    auto writer = ZipWriter::create(path).value();
    for (const auto& [name, bytes] : entries)
        ASSERT_TRUE(writer.add_entry(name, {Method::Deflated, 0100644, when}, bytes).has_value()) << name;
    ASSERT_TRUE(writer.add_entry("stored.txt", {Method::Stored, 0100644, when}, "as is").has_value());
    ASSERT_TRUE(writer.start_entry("streamed.txt", {Method::Deflated, 0100644, when}).has_value());
    ASSERT_TRUE(writer.write("after the whole ones").has_value());
    ASSERT_TRUE(writer.finish().has_value());

    EXPECT_NE(run("unzip -t '" + path + "'").find("No errors detected"), std::string::npos);
    EXPECT_EQ(run("unzip -p '" + path + "' binary.bin"), mixed);
    auto reader = ZipReader::open(path).value();
    ASSERT_EQ(reader.size(), entries.size() + 2);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].first);
        const auto entry = reader.entry(i).value();
        EXPECT_EQ(entry.name, entries[i].first);
        EXPECT_EQ(entry.method, 8);
        EXPECT_EQ(entry.dos_datetime, when);
        EXPECT_EQ(entry.unix_mode.value(), 0100644u);
        EXPECT_EQ(reader.read_to_string(i).value(), entries[i].second);
    }
    EXPECT_LT(reader.entry(2)->compressed_size, 2000u);
    EXPECT_EQ(reader.entry(entries.size())->method, 0);
    EXPECT_EQ(reader.read_to_string(entries.size()).value(), "as is");
    EXPECT_EQ(reader.read_to_string(entries.size() + 1).value(), "after the whole ones");
}

// Whole members' buffers are shared by the readers of a thread: a read within another (a sink
// reading a member of another archive), readers one after another, and readers on other
// threads each get their own member's bytes.
TEST_F(ZipTest, WholeMemberReadsInsideOthersAndOnOtherThreadsKeepTheirBytes) {
    const auto archive = [&](const std::string& name, char fill) {
        auto writer = ZipWriter::create(at(name)).value();
        EXPECT_TRUE(writer.add_entry("big", {Method::Deflated, 0100644, 0}, std::string(200000, fill)).has_value());
        EXPECT_TRUE(writer.add_entry("small", {Method::Deflated, 0100644, 0}, std::string(10, fill)).has_value());
        EXPECT_TRUE(writer.finish().has_value());
        return ZipReader::open(at(name)).value();
    };
    auto outer = archive("outer.kpar", 'o');
    auto inner = archive("inner.kpar", 'i');
    std::string outer_bytes;
    std::vector<std::string> inner_reads;
    ASSERT_TRUE(outer
                    .read(0,
                          [&](std::string_view chunk) {
                              for (std::size_t member : {0u, 1u, 0u})
                                  inner_reads.push_back(inner.read_to_string(member).value());
                              outer_bytes.append(chunk);
                              return true;
                          })
                    .has_value());
    EXPECT_EQ(outer_bytes, std::string(200000, 'o'));
    EXPECT_EQ(inner_reads, (std::vector<std::string>{std::string(200000, 'i'), std::string(10, 'i'),
                                                     std::string(200000, 'i')}));
    std::string elsewhere;
    std::thread([&] { elsewhere = outer.reader_for_another_thread().value().read_to_string(0).value(); }).join();
    EXPECT_EQ(elsewhere, std::string(200000, 'o'));
    EXPECT_EQ(inner.read_to_string(1).value(), std::string(10, 'i'));
    EXPECT_EQ(outer.read_to_string(0).value(), std::string(200000, 'o'));
}

// Opening an archive reads its end first: a central directory, or a comment, that reaches
// further back is read all the same. The archives are opened one after another, each after the
// one before is closed and its read buffers are passed on, and each gives its own bytes.
TEST_F(ZipTest, LongDirectoriesAndCommentsAndArchivesReadInTurn) {
    struct Shape {
        std::size_t members;
        std::size_t comment;
    };
    const auto body = [](std::size_t i, std::size_t members) {
        return "package P" + std::to_string(i) + "_of_" + std::to_string(members) + ";";
    };
    for (const Shape shape : {Shape{3, 0}, Shape{700, 0}, Shape{3, 40000}, Shape{400, 60000}}) {
        SCOPED_TRACE(std::to_string(shape.members) + " members, comment of " + std::to_string(shape.comment));
        const std::string path = at("shape" + std::to_string(shape.members) + "_" + std::to_string(shape.comment));
        auto writer = ZipWriter::create(path).value();
        for (std::size_t i = 0; i < shape.members; ++i) {
            ASSERT_TRUE(writer.start_entry("src/member" + std::to_string(i) + ".sysml", {Method::Deflated, 0100644, 0})
                            .has_value());
            ASSERT_TRUE(writer.write(body(i, shape.members)).has_value());
        }
        ASSERT_TRUE(writer.finish().has_value());
        if (shape.comment > 0) { // the end record's last field is the comment's length
            std::string bytes = fs::fs_read(path).value();
            bytes[bytes.size() - 2] = static_cast<char>(shape.comment & 0xff);
            bytes[bytes.size() - 1] = static_cast<char>(shape.comment >> 8);
            bytes.append(shape.comment, 'c');
            ASSERT_TRUE(fs::fs_write(path, bytes).has_value());
        }

        auto reader = ZipReader::open(path).value();
        ASSERT_EQ(reader.size(), shape.members);
        for (const std::size_t i : {std::size_t{0}, shape.members / 2, shape.members - 1})
            EXPECT_EQ(reader.read_to_string(i).value(), body(i, shape.members));
    }
}

TEST_F(ZipTest, ArchivesFromOtherTools) {
    ASSERT_TRUE(fs::fs_create_dir_all(at("d/sub")).has_value());
    ASSERT_TRUE(fs::fs_write(at("d/sub/.project.json"), "{}").has_value());
    ASSERT_TRUE(fs::fs_write(at("d/secret.txt"), "s").has_value());
    run("cd '" + at("d") + "' && zip -q -r ../plain.zip sub && zip -q -P pw ../locked.zip secret.txt");
    auto plain = ZipReader::open(at("plain.zip")).value();
    EXPECT_EQ(plain.entry(0)->name, "sub/");
    EXPECT_TRUE(plain.entry(0)->is_dir);
    EXPECT_EQ(plain.read_to_string(plain.find("sub/.project.json").value()).value(), "{}");

    auto locked = ZipReader::open(at("locked.zip")).value();
    const auto refused = locked.entry(0);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "unsupported Zip archive: Password required to decrypt file");
    EXPECT_TRUE(locked.entry_info(0).value().encrypted);
}

// Entries the reader cannot read are still described, so that callers can name them.
TEST_F(ZipTest, UnknownMethodsAreNamedAndDescribed) {
    auto writer = ZipWriter::create(at("odd.zip")).value();
    ASSERT_TRUE(writer.start_entry("a.txt", {.method = Method::Stored}).has_value());
    ASSERT_TRUE(writer.write("aaaa").has_value());
    ASSERT_TRUE(writer.finish().has_value());
    std::string bytes = fs::fs_read(at("odd.zip")).value();
    quarve::test::patch_zip_entry(bytes, "a.txt", {.method = 99});
    ASSERT_TRUE(fs::fs_write(at("odd.zip"), bytes).has_value());

    auto reader = ZipReader::open(at("odd.zip")).value();
    EXPECT_EQ(reader.entry(0).error().message(), "compression method not supported: 99");
    EXPECT_EQ(reader.read_to_string(0).error().message(), "compression method not supported: 99");
    const auto described = reader.entry_info(0).value();
    EXPECT_EQ(described.method, 99);
    EXPECT_FALSE(described.encrypted);
    EXPECT_EQ(bytes.substr(reader.data_offset(0).value(), 4), "aaaa");
}

TEST_F(ZipTest, ReadFailures) {
    ASSERT_TRUE(fs::fs_write(at("not.zip"), "this is not a zip archive").has_value());
    EXPECT_EQ(ZipReader::open(at("not.zip")).error().message(),
              "invalid Zip archive: Could not find central directory end");
    EXPECT_EQ(ZipReader::open(at("missing.zip")).error().message(),
              "i/o error: No such file or directory (os error 2)");
}

TEST_F(ZipTest, DuplicateAndControlNamesRefuseTheWholeArchive) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"a.txt", "b.txt", "a.txt"}, "invalid Zip archive: Duplicate entry name: a.txt"},
        // A listing would show a forged line; the message shows the name escaped.
        {{"x.sysml\n/etc/passwd"}, "invalid Zip archive: Entry name with a control character: x.sysml\\n/etc/passwd"},
        {{"ok.txt", "\x1b]0;owned\x07.sysml"},
         "invalid Zip archive: Entry name with a control character: \\u{1b}]0;owned\\u{7}.sysml"},
    };
    for (const auto& [names, message] : cases) {
        auto writer = ZipWriter::create(at("bad.zip")).value();
        for (const auto& name : names) {
            ASSERT_TRUE(writer.start_entry(name, {}).has_value());
            ASSERT_TRUE(writer.write("x").has_value());
        }
        ASSERT_TRUE(writer.finish().has_value());
        const auto opened = ZipReader::open(at("bad.zip"));
        ASSERT_FALSE(opened.has_value()) << message;
        EXPECT_EQ(opened.error().message(), message);
    }
}

// Absolute names are listed and read by name like any other: nothing is ever written under them.
TEST_F(ZipTest, AbsoluteNamesAreListedAsStored) {
    const std::vector<std::string> names = {"/p/.project.json", "\\x.txt", "C:/x.txt"};
    auto writer = ZipWriter::create(at("absolute.zip")).value();
    for (const auto& name : names) {
        ASSERT_TRUE(writer.start_entry(name, {}).has_value());
        ASSERT_TRUE(writer.write(name).has_value());
    }
    ASSERT_TRUE(writer.finish().has_value());
    auto reader = ZipReader::open(at("absolute.zip"));
    ASSERT_TRUE(reader.has_value()) << reader.error().message();
    ASSERT_EQ(reader->size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(reader->entry(i).value().name, names[i]);
        EXPECT_EQ(reader->find(names[i]), i);
        EXPECT_EQ(reader->read_to_string(i).value(), names[i]);
    }
}

// Sets the uncompressed size both headers of `name` declare.
void declare_size(std::string& bytes, std::string_view name, std::uint32_t size) {
    const auto get16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) |
                                        static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    const auto put32 = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(size >> (8 * i) & 0xff);
    };
    const std::string central("PK\x01\x02", 4);
    for (std::size_t at = bytes.find(central); at != std::string::npos; at = bytes.find(central, at + 4)) {
        if (get16(at + 28) != name.size() || bytes.compare(at + 46, name.size(), name) != 0) continue;
        put32(at + 24);
        put32((get16(at + 42) | get16(at + 44) << 16) + 22);
        return;
    }
    FAIL() << "no entry " << name;
}

// A member whose headers declare more or fewer bytes than its data holds is refused, whether
// it is inflated whole (small) or streamed (large, or stored), and nothing past the declared
// size reaches the sink.
TEST_F(ZipTest, MembersThatLieAboutTheirSizeAreRefused) {
    std::string text;
    for (std::uint32_t i = 0; text.size() < 3 * 1024 * 1024; ++i)
        text += std::to_string(i * 2654435761u) + (i % 7 == 0 ? "\n" : " ");
    const std::string large = text;
    const std::string small(1000, 'a');
    {
        auto writer = ZipWriter::create(at("sizes.zip")).value();
        for (const auto& [name, method, text] : {std::tuple{"small", Method::Deflated, &small},
                                                 std::tuple{"large", Method::Deflated, &large},
                                                 std::tuple{"stored", Method::Stored, &small}}) {
            ASSERT_TRUE(writer.start_entry(name, {method, 0100644, 0}).has_value());
            ASSERT_TRUE(writer.write(*text).has_value());
        }
        ASSERT_TRUE(writer.finish().has_value());
    }
    const std::string original = fs::fs_read(at("sizes.zip")).value();
    for (const std::string name : {"small", "large", "stored"}) {
        const std::uint32_t actual = static_cast<std::uint32_t>(name == "large" ? large.size() : small.size());
        for (const std::uint32_t declared : {actual - 1, actual + 1}) {
            SCOPED_TRACE(name + " declared " + std::to_string(declared));
            std::string bytes = original;
            declare_size(bytes, name, declared);
            ASSERT_TRUE(fs::fs_write(at("lying.zip"), bytes).has_value());
            auto reader = ZipReader::open(at("lying.zip")).value();
            std::uint64_t seen = 0;
            const auto read = reader.read(reader.find(name).value(), [&](std::string_view piece) {
                seen += piece.size();
                return true;
            });
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error().message(), "invalid Zip archive: Invalid checksum");
            EXPECT_LE(seen, declared);
            // The other members still read in full.
            EXPECT_EQ(reader.read_to_string(reader.find(name == "small" ? "large" : "small").value())->size(),
                      name == "small" ? large.size() : small.size());
        }
    }
}

// Where the local header of `name` begins, as its central record says.
std::size_t local_header_of(const std::string& bytes, std::string_view name) {
    const auto get16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) |
                                        static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    const std::string central("PK\x01\x02", 4);
    for (std::size_t at = bytes.find(central); at != std::string::npos; at = bytes.find(central, at + 4))
        if (get16(at + 28) == name.size() && bytes.compare(at + 46, name.size(), name) == 0)
            return get16(at + 42) | get16(at + 44) << 16;
    throw std::runtime_error("no such entry in the archive");
}

// A member's data is read straight from the file only where its local header agrees with its
// central record; where they disagree the member is refused as before, and an archive behind
// other bytes (a self-extractor's) still reads.
TEST_F(ZipTest, LocalHeadersMustAgreeWithTheDirectory) {
    const std::string text(3000, 'x');
    {
        auto writer = ZipWriter::create(at("agree.zip")).value();
        for (const char* name : {"a.txt", "b.txt"}) {
            ASSERT_TRUE(writer.start_entry(name, {Method::Deflated, 0100644, 0}).has_value());
            ASSERT_TRUE(writer.write(text).has_value());
        }
        ASSERT_TRUE(writer.finish().has_value());
    }
    const std::string original = fs::fs_read(at("agree.zip")).value();
    const std::size_t local = local_header_of(original, "a.txt");
    const auto read_a = [&](const std::string& bytes) {
        EXPECT_TRUE(fs::fs_write(at("changed.zip"), bytes).has_value());
        auto reader = ZipReader::open(at("changed.zip")).value();
        EXPECT_EQ(reader.read_to_string(reader.find("b.txt").value()).value(), text);
        return reader.read_to_string(reader.find("a.txt").value());
    };
    const std::size_t disagreeing[] = {0, 8, 14, 18, 22, 26}; // signature, method, CRC, both sizes, name length
    for (const std::size_t field : disagreeing) {
        SCOPED_TRACE(field);
        std::string bytes = original;
        bytes[local + field] = static_cast<char>(bytes[local + field] ^ 0x01);
        const auto read = read_a(bytes);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().message(), "invalid Zip archive: Could not read the local file header");
    }
    // With a data descriptor announced, the local header's CRC and sizes are not compared.
    std::string described = original;
    described[local + 6] = static_cast<char>(described[local + 6] | 0x08);
    described[local + 14] = static_cast<char>(described[local + 14] ^ 0x01);
    EXPECT_EQ(read_a(described).value(), text);
    EXPECT_EQ(read_a("#!/bin/sh\nexit 0\n" + original).value(), text);
}

TEST(EntryName, SafeNames) {
    const std::pair<std::string, bool> cases[] = {
        {".project.json", true},
        {"pkg/.project.json", true},
        {"/.project.json", true},
        {"./a/./b", true},
        {"a/../b", true},
        {"../.project.json", false},
        {"a/../../.project.json", false},
        {std::string("a\0b", 3), false},
        {"x.sysml\n/etc/passwd", false},
        {"a\rb", false},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(is_safe_entry_name(name), safe) << name;
}

TEST(EntryName, CodePage437) {
    EXPECT_EQ(decode_cp437("abc"), "abc");
    EXPECT_EQ(decode_cp437("\x84\x94\x81"), "\xc3\xa4\xc3\xb6\xc3\xbc"); // äöü
    EXPECT_EQ(decode_cp437("\xe1\xff"), "\xc3\x9f\xc2\xa0");             // ß, no-break space
}

TEST(DosTime, TwoSecondResolutionFrom1980) {
    EXPECT_EQ(dos_datetime_from_unix(1741824003), (45u << 9 | 3u << 5 | 13u) << 16 | 1u);
    EXPECT_EQ(dos_datetime_from_unix(0), (1u << 5 | 1u) << 16);
    // 2108-01-01 00:00:00 UTC is past the last representable year.
    EXPECT_EQ(dos_datetime_from_unix(4354819200), (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u));
}

} // namespace
} // namespace platform::zip
