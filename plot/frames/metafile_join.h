// The join of metafiles drawn apart into one: NCAR CGM records of 1440
// bytes, written from one buffer, so that the bytes a record's elements
// leave unwritten are those of the record before. The join takes them from
// the record it joined before, which makes the joined file the one a single
// process writes.
#pragma once

#include <cstddef>
#include <vector>

namespace frames {

// An NCAR CGM record: a 4-byte header (the count of data bytes, flags)
// and the elements.
constexpr std::size_t record = 1440;

// The elements of the records joined so far: where the next record's data
// goes on, and the record joined last.
struct Join {
    enum { header, length, data } want = header;
    std::size_t left = 0;  // data bytes of the partition still to come
    bool more = false;     // another partition follows
    bool pad = false;      // the partition has an odd length
    std::vector<unsigned char> last;
};

// Joins the record at in (record bytes) into out (record bytes): its
// header and elements over the record joined last (the first record is
// taken whole). False: the record is not one the join can take (a count
// past the record's end, an element header or length cut by the count).
bool join_record(Join& j, const unsigned char* in, unsigned char* out);

// The record GKS writes last when it closes a metafile whose pictures have
// all ended (record bytes at out): END METAFILE alone, the flags of a
// metafile's last record. Joined after the last record it ends the
// metafile as GKS would have.
void end_of_metafile(unsigned char* out);

}  // namespace frames
