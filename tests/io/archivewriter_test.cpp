// Archives from the writers read back through the show's own reader: every entry with its
// name, flags and sizes, every member with its content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "archives.h"
#include "base/errorlog.h"
#include "kpaq/archivewriter.h"
#include "io/binfpaq.h"
#include "io/memfile.h"
#include "kpaq/paqencoder.h"
#include "samples.h"

namespace {

using bytes_t = std::vector<uint8_t>;

enum class format_t { KPAQ, PAK };

// A member as it is handed to a writer. For PAK, packed has to stay false: Write ignores it there
// and ReadPak reports false for each entry, while Expected would ask for the coded size.
struct member_t {
    std::string name;
    bytes_t content;
    bool packed = false;  // KPAQ: coded, and the coded form must be the smaller
};

// An entry as the reader sees it, with the content it serves.
struct entry_t {
    std::string name;
    bool packed;
    uint32_t size;
    uint32_t stored;
    bytes_t content;
    // Content is compared along with the directory fields, so one EXPECT_EQ on two vectors covers
    // names, sizes, order and bytes.
    bool operator==(const entry_t&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails. It prints the length
// of the content and not the bytes, so two entries that differ in content alone look the same in
// the message.
void PrintTo(const entry_t& e, std::ostream* os) {
    *os << "{" << e.name << (e.packed ? " packed" : " stored") << ", size " << e.size << ", stored "
        << e.stored << ", " << e.content.size() << " bytes served}";
}

// What the writer was given, as the reader should see it.
std::vector<entry_t> Expected(format_t format, const std::vector<member_t>& members) {
    std::vector<entry_t> out;
    for (const member_t& m : members) {
        bytes_t coded;
        // The member is encoded a second time, apart from Write, so the stored sizes agree only if
        // equal input gives equal coded length. A member the encoder declines is reported here by
        // name.
        if (m.packed) {
            EXPECT_TRUE(
                EncodeMember(m.content.data(), static_cast<int32_t>(m.content.size()), coded))
                << m.name;
        }
        // The directory keeps no more of a name than its field holds: with 13 bytes,
        // LONGER.THAN.THE.FIELD comes back as LONGER.THAN.T.
        const size_t field = format == format_t::KPAQ ? PAQ_NAME : PAK_NAME;
        std::string name = m.name.substr(0, field);
        // The PAK reader looks names up with DOS separators.
        if (format == format_t::PAK) std::replace(name.begin(), name.end(), '/', '\\');
        const auto size = static_cast<uint32_t>(m.content.size());
        out.push_back({name, m.packed, size, m.packed ? static_cast<uint32_t>(coded.size()) : size,
                       m.content});
    }
    return out;
}

// Builds an image in the order each writer needs. The KPAQ writer is told the number of members at
// begin and takes each one whole in add; the PAK writer gets a length in add and the bytes through
// append. EXPECT is used because ASSERT cannot leave a function that returns a value.
bytes_t Write(format_t format, const std::vector<member_t>& members) {
    memorysink sink;
    if (format == format_t::KPAQ) {
        paqwriter writer(sink);
        EXPECT_TRUE(writer.begin(static_cast<uint32_t>(members.size())));
        for (const member_t& m : members) {
            bytes_t coded;
            // The result is not checked here; Expected makes the same call and checks it.
            if (m.packed)
                EncodeMember(m.content.data(), static_cast<int32_t>(m.content.size()), coded);
            const bytes_t& stored = m.packed ? coded : m.content;
            EXPECT_TRUE(writer.add(m.name, m.packed ? PAQ_COMPRESSED : 0, stored.data(),
                                   static_cast<uint32_t>(stored.size()),
                                   static_cast<uint32_t>(m.content.size())));
        }
        EXPECT_TRUE(writer.finish());
        EXPECT_EQ(writer.size(), sink.bytes.size());
    } else {
        pakwriter writer(sink);
        EXPECT_TRUE(writer.begin());
        for (const member_t& m : members) {
            EXPECT_TRUE(writer.add(m.name, static_cast<uint32_t>(m.content.size())));
            // In two pieces, as the tool copies a file in chunks.
            const size_t half = m.content.size() / 2;
            // The halves need not be equal: 7 bytes go in as 3 and 4, one byte as 0 and 1, and an
            // empty member as two appends of nothing.
            EXPECT_TRUE(writer.append(m.content.data(), half));
            EXPECT_TRUE(writer.append(m.content.data() + half, m.content.size() - half));
        }
        EXPECT_TRUE(writer.finish());
        EXPECT_EQ(writer.size(), sink.bytes.size());
    }
    return sink.bytes;
}

// Sizes the buffer by the stream's full length and reads from where the stream stands, so it has
// to be given a stream that was just opened.
bytes_t ReadWhole(binfile& stream) {
    bytes_t v(static_cast<size_t>(stream.control(CTL_LENGTH, nullptr, 0)));
    EXPECT_EQ(stream.read(v.data(), static_cast<int32_t>(v.size())),
              static_cast<int32_t>(v.size()));
    return v;
}

std::vector<entry_t> ReadKpaq(const bytes_t& image) {
    std::vector<entry_t> out;
    // Declared before the paq that reads through it, so it is destroyed after it.
    memfile archive;
    archive.open(image.data(), static_cast<int32_t>(image.size()));
    paq member;
    EXPECT_EQ(member.setArchive(&archive), 1);
    // Entries are opened by index, so this path checks the directory without depending on the
    // lookup of names.
    for (int32_t i = 0; i < member.EntryCount(); ++i) {
        const paqentry_t& e = *member.Entry(i);
        // A name of 13 bytes fills the field and leaves no terminating zero, hence the bound on
        // the length.
        entry_t got{std::string(e.name, strnlen(e.name, PAQ_NAME)),
                    (e.flags & PAQ_COMPRESSED) != 0,
                    e.Size(),
                    e.StoredSize(),
                    {}};
        // If the entry does not open, content stays empty and the comparison with Expected shows
        // it for any member that has bytes.
        if (member.openEntry(i) == 0) got.content = ReadWhole(member);
        // The same paq serves all entries, so it is closed before the next one is opened.
        member.close();
        out.push_back(got);
    }
    return out;
}

// Through the run's PAK archive, as the show opens it: kw3.pak in the current directory.
std::vector<entry_t> ReadPak(const bytes_t& image) {
    std::vector<entry_t> out;
    // Each call overwrites the file of the case before, which is why the caller must already stand
    // in a scratch directory.
    fixture::WriteFile("kw3.pak", image);
    EXPECT_EQ(LoadPakDirectory(), 1);
    for (int32_t i = 0; i < pakDirectoryCount; ++i) {
        const pakentry_t& e = pakDirectory[i];
        // PAK entries have one length, which serves as both size and stored size.
        entry_t got{
            std::string(e.name, strnlen(e.name, PAK_NAME)), false, e.Length(), e.Length(), {}};
        pakfile member;
        // Opened by the name just read from the directory, so a name that fills its field has to
        // be found again as well.
        if (member.open(got.name.c_str()) == 0) got.content = ReadWhole(member);
        out.push_back(got);
    }
    // The directory is global state; it is released so that the next case starts from its own.
    FreePakDirectory();
    return out;
}

TEST(ArchiveWriter, WhatIsWrittenReadsBack) {
    const std::string pakName56(PAK_NAME, 'n');
    struct Case {
        const char* what;
        format_t format;
        std::vector<member_t> members;
    };
    const Case cases[] = {
        {"KPAQ: one stored member", format_t::KPAQ, {{"A.TXT", samples::Text(40)}}},
        {"KPAQ: coded and stored members side by side",
         format_t::KPAQ,
         {{"RUNS.BIN", samples::Runs(5000), true},
          {"NOISE.BIN", samples::Noise(300)},
          {"TEXT.TXT", samples::Text(3000), true}}},
        {"KPAQ: an empty member between two others",
         format_t::KPAQ,
         {{"A", {1}}, {"EMPTY", {}}, {"B", {2, 3}}}},
        {"KPAQ: names of 12 and 13 bytes, the field's size, and one cut to it",
         format_t::KPAQ,
         {{"TWELVE.CHARS", {4}}, {"FULLFIELD.TGA", {5}}, {"LONGER.THAN.THE.FIELD", {6}}}},
        {"PAK: no members", format_t::PAK, {}},
        {"PAK: members of every size, in folders",
         format_t::PAK,
         {{"a.mod", samples::Noise(3000)}, {"empty", {}}, {"sub/inner.txt", samples::Text(7)}}},
        {"PAK: a name that fills its field", format_t::PAK, {{pakName56, {7, 8}}, {"b", {9}}}},
    };
    // Has to exist before the first PAK case writes its file, and lasts for all of them.
    fixture::scratchdir_t dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is shared by the cases; clearing it makes the count below belong to this case
        // alone.
        ResetErrorLog();
        const bytes_t image = Write(c.format, c.members);
        const std::vector<entry_t> got =
            c.format == format_t::KPAQ ? ReadKpaq(image) : ReadPak(image);
        EXPECT_EQ(got, Expected(c.format, c.members));
        EXPECT_EQ(ErrorLogCount(), 0);
    }
}

// A sink that takes n bytes and refuses the rest.
class shortsink_t : public archivesink {
  public:
    explicit shortsink_t(size_t room) : room(room) {}
    bool write(const void*, size_t size) override { return take(size); }
    // The position is ignored: going back to fill in a header uses up room just as new bytes do.
    bool writeAt(uint64_t, const void*, size_t size) override { return take(size); }

  private:
    bool take(size_t size) {
        // A refused write uses no room, so a smaller one may still succeed later. The writer
        // itself must therefore remember that it failed.
        if (size > room) return false;
        room -= size;
        return true;
    }
    size_t room;
};

// Every misuse and every failed write ends the archive: the call is false, and so is
// every one after it, finish included.
TEST(ArchiveWriter, AFailedOrWrongCallFailsTheArchive) {
    const uint8_t data[4] = {1, 2, 3, 4};
    struct Case {
        const char* what;
        std::function<bool(archivesink&)> steps;  // true only if every call succeeded
        size_t room;                              // bytes the sink takes
    };
    const Case cases[] = {
        {"KPAQ: fewer entries than begun with",
         [&](archivesink& s) {
             paqwriter w(s);
             // One of the two promised entries is missing, which can only come out at finish.
             return w.begin(2) && w.add("A", 0, data, 4, 4) && w.finish();
         },
         SIZE_MAX},
        {"KPAQ: more entries than begun with",
         [&](archivesink& s) {
             paqwriter w(s);
             // In this and the cases below, || tries a further call after the one that should
             // fail. The result is false only if both are refused, which shows that the failure
             // lasts.
             return w.begin(1) && w.add("A", 0, data, 4, 4) &&
                    (w.add("B", 0, data, 4, 4) || w.finish());
         },
         SIZE_MAX},
        {"KPAQ: a member the sink cannot take",
         [&](archivesink& s) {
             paqwriter w(s);
             // The room covers the header, one directory entry and 3 bytes, one less than the
             // member has.
             return w.begin(1) && (w.add("A", 0, data, 4, 4) || w.finish());
         },
         PAQ_HEADER_SIZE + PAQ_ENTRY_SIZE + 3},
        {"PAK: more bytes than the member's length",
         [&](archivesink& s) {
             pakwriter w(s);
             return w.begin() && w.add("a", 3) && (w.append(data, 4) || w.finish());
         },
         SIZE_MAX},
        {"PAK: a member short of its bytes",
         [&](archivesink& s) {
             pakwriter w(s);
             // The missing byte shows when the next member is added, since only then is the first
             // known to be over.
             return w.begin() && w.add("a", 4) && w.append(data, 3) &&
                    (w.add("b", 0) || w.finish());
         },
         SIZE_MAX},
        {"PAK: a header the sink cannot take",
         [&](archivesink& s) {
             pakwriter w(s);
             // With one byte too few for the header, begin itself is expected to fail, and each
             // later call after it.
             return w.begin() || w.add("a", 0) || w.finish();
         },
         PAK_HEADER_SIZE - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sink for each case, because writes use up its room.
        shortsink_t sink(c.room);
        EXPECT_FALSE(c.steps(sink));
    }
}

}  // namespace
