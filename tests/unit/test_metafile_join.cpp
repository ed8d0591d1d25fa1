// The join of metafile records on hand-made NCAR CGM records of 1440 bytes:
// a record's header and its elements' bytes are taken, the bytes past its
// count and its pad bytes are those of the record joined before; elements
// and long-form partitions go on across records; a record the join cannot
// read is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "metafile_join.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A hand-made record: every byte `fill`, then `head` from its start; `pads`
// the places of its pad bytes.
struct Record {
    unsigned char fill;
    Bytes head;
    std::vector<std::size_t> pads;
};

Bytes bytes_of(const Record& r) {
    Bytes b(frames::record, r.fill);
    std::copy(r.head.begin(), r.head.end(), b.begin());
    return b;
}

// What the join gives: the first record whole; then each record's bytes up
// to its count's end, but its pad bytes and the bytes after it from the
// record joined before.
std::vector<Bytes> expected(const std::vector<Record>& records) {
    std::vector<Bytes> out;
    for (const Record& r : records) {
        const Bytes in = bytes_of(r);
        if (out.empty()) {
            out.push_back(in);
            continue;
        }
        Bytes e = out.back();
        const std::size_t end = 4 + (std::size_t(in[0]) << 8 | in[1]);
        for (std::size_t i = 0; i < end; ++i) e[i] = in[i];
        for (std::size_t p : r.pads) e[p] = out.back()[p];
        out.push_back(e);
    }
    return out;
}

// A record of 68 data bytes: 64 of a partition begun before, then an
// element of 1 byte and its pad byte.
Bytes long_tail() {
    Bytes b{0x00, 0x44, 0x00, 0x00};
    b.insert(b.end(), 64, 0x5a);
    b.insert(b.end(), {0x00, 0x41, 0x09, 0x98});
    return b;
}

struct Case {
    const char* name;
    std::vector<Record> records;
};

}  // namespace

TEST(MetafileJoin, RecordsOverTheRecordBefore) {
    const Case cases[] = {
        {"one record taken whole", {{0xaa, {0x00, 0x04, 0x00, 0x00, 0x00, 0x42, 0x11, 0x22}, {}}}},
        {"bytes past the count from the record before",
         {{0xaa, {0x00, 0x04, 0x00, 0x00, 0x00, 0x42, 0x11, 0x22}, {}},
          {0x55, {0x00, 0x02, 0x00, 0x00, 0x00, 0x40}, {}},
          {0x66, {0x00, 0x00, 0x80, 0x00}, {}}}},
        {"odd length: the pad byte left as it was",
         {{0xaa, {0x00, 0x02, 0x00, 0x00, 0x00, 0x40}, {}},
          {0x55, {0x00, 0x06, 0x00, 0x00, 0x00, 0x43, 0x11, 0x22, 0x33, 0x99}, {9}},
          {0x66, {0x00, 0x0a, 0x00, 0x00, 0x00, 0x21, 0x44, 0x77, 0x00, 0x44, 0x01, 0x02, 0x03, 0x04}, {7}}}},
        {"an element split across records",
         {{0xaa, {0x00, 0x02, 0x00, 0x00, 0x00, 0x40}, {}},
          // header: 5 bytes of data, 2 of them here
          {0x55, {0x00, 0x04, 0x00, 0x00, 0x00, 0x45, 0x11, 0x22}, {}},
          // the other 3 and the pad byte, then an element of 2
          {0x66, {0x00, 0x08, 0x00, 0x00, 0x33, 0x44, 0x55, 0x99, 0x00, 0x42, 0x12, 0x34}, {7}}}},
        {"long-form partitions across records",
         {{0xaa, {0x00, 0x02, 0x00, 0x00, 0x00, 0x40}, {}},
          // long form: a partition of 3 (another follows), its pad byte
          {0x55, {0x00, 0x08, 0x00, 0x00, 0x00, 0x5f, 0x80, 0x03, 0x11, 0x22, 0x33, 0x99}, {11}},
          // the last partition: 68 bytes, 4 of them here
          {0x66, {0x00, 0x06, 0x00, 0x00, 0x00, 0x44, 0x01, 0x02, 0x03, 0x04}, {}},
          // its other 64, then a short element of 1 byte and its pad
          {0x77, long_tail(), {71}},
          {0x88, {0x00, 0x02, 0x00, 0x00, 0x00, 0x40}, {}}}},
        {"a partition that fills a record to its end",
         {{0xaa, {0x00, 0x02, 0x00, 0x00, 0x00, 0x40}, {}},
          {0x55, {0x05, 0x9c, 0x00, 0x00, 0x00, 0x5f, 0x05, 0x98}, {}},
          {0x66, {0x00, 0x02, 0x00, 0x00, 0x00, 0x40}, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Bytes> want = expected(c.records);
        frames::Join join;
        for (std::size_t k = 0; k < c.records.size(); ++k) {
            const Bytes in = bytes_of(c.records[k]);
            Bytes out(frames::record, 0xee);
            ASSERT_TRUE(frames::join_record(join, in.data(), out.data())) << "record " << k;
            EXPECT_EQ(out, want[k]) << "record " << k;
        }
        EXPECT_EQ(join.want, frames::Join::header);
    }
}

TEST(MetafileJoin, RecordsRefused) {
    const Case cases[] = {
        {"a count past the record's end", {{0xaa, {0x05, 0x9d, 0x00, 0x00}, {}}}},
        {"an element header cut by the count", {{0xaa, {0x00, 0x03, 0x00, 0x00, 0x00, 0x40, 0x00}, {}}}},
        {"a long-form length cut by the count", {{0xaa, {0x00, 0x03, 0x00, 0x00, 0x00, 0x5f, 0x00}, {}}}},
        {"a partition's length cut at the record's start",
         {{0xaa, {0x00, 0x04, 0x00, 0x00, 0x00, 0x5f, 0x80, 0x00}, {}}, {0x55, {0x00, 0x01, 0x00, 0x00, 0x00}, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frames::Join join;
        Bytes out(frames::record, 0);
        std::size_t k = 0;
        for (; k + 1 < c.records.size(); ++k)
            ASSERT_TRUE(frames::join_record(join, bytes_of(c.records[k]).data(), out.data()));
        EXPECT_FALSE(frames::join_record(join, bytes_of(c.records[k]).data(), out.data()));
    }
}

// The metafile's end joined after the last record: END METAFILE alone, with
// the flags of a metafile's last record, the rest of the record as the one
// before left it (as GKS writes it from its one buffer).
TEST(MetafileJoin, EndOfMetafile) {
    Bytes end(frames::record, 0xee);
    frames::end_of_metafile(end.data());
    EXPECT_EQ(Bytes(end.begin(), end.begin() + 6), (Bytes{0x00, 0x02, 0x32, 0x00, 0x00, 0x40}));
    frames::Join join;
    Bytes out(frames::record, 0);
    const Bytes last = bytes_of({0xaa, {0x00, 0x04, 0x30, 0x00, 0x00, 0x42, 0x11, 0x22}, {}});
    ASSERT_TRUE(frames::join_record(join, last.data(), out.data()));
    ASSERT_TRUE(frames::join_record(join, end.data(), out.data()));
    Bytes want = last;
    std::copy(end.begin(), end.begin() + 6, want.begin());
    EXPECT_EQ(out, want);
    EXPECT_EQ(join.want, frames::Join::header);
}
