// The join of metafile records: each record's header and the bytes of its
// elements, over the record joined before. An element is a 2-byte header
// (its length in the low 5 bits; 31: a long form follows) and its data; a
// long form is a 2-byte word (the partition's length, the top bit: another
// partition follows). A partition of odd length has a pad byte, which the
// join leaves as it was. Partitions go on across records.
#include "metafile_join.h"

#include <algorithm>

namespace frames {

bool join_record(Join& j, const unsigned char* p, unsigned char* rec) {
    const std::size_t count = std::size_t(p[0]) << 8 | p[1];
    if (count > record - 4) return false;
    if (j.last.empty())
        std::copy(p, p + record, rec);
    else
        std::copy(j.last.begin(), j.last.end(), rec);
    std::copy(p, p + 4, rec);
    std::size_t i = 4;
    const std::size_t end = 4 + count;
    while (i < end) {
        if (j.want == Join::header) {
            if (i + 2 > end) return false;
            const unsigned h = unsigned(p[i]) << 8 | p[i + 1];
            rec[i] = p[i], rec[i + 1] = p[i + 1];
            i += 2;
            const unsigned len = h & 31u;
            if (len == 31) {
                j.want = Join::length;
            } else {
                j.want = Join::data, j.left = len, j.more = false, j.pad = len % 2 != 0;
            }
        } else if (j.want == Join::length) {
            if (i + 2 > end) return false;
            const unsigned w = unsigned(p[i]) << 8 | p[i + 1];
            rec[i] = p[i], rec[i + 1] = p[i + 1];
            i += 2;
            j.want = Join::data, j.left = w & 0x7fffu, j.more = (w & 0x8000u) != 0, j.pad = (w & 1u) != 0;
        }
        if (j.want == Join::data) {
            const std::size_t take = std::min(j.left, end - i);
            std::copy(p + i, p + i + take, rec + i);
            i += take;
            j.left -= take;
            if (j.left > 0) break;  // the partition goes on in the next record
            if (j.pad && i < end) ++i;  // the pad byte is left as it was
            j.want = j.more ? Join::length : Join::header;
        }
    }
    j.last.assign(rec, rec + record);
    return true;
}

// Two data bytes; the record's flags (0x30 on every record) with 0x02, the
// metafile's end; the element class 0, id 2, no parameters.
void end_of_metafile(unsigned char* out) {
    std::fill(out, out + record, 0);
    out[0] = 0x00, out[1] = 0x02, out[2] = 0x32, out[3] = 0x00;
    out[4] = 0x00, out[5] = 0x40;
}

}  // namespace frames
