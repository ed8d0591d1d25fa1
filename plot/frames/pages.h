// The page handling of the frames drawn side by side: memory given back,
// zero or shared in a process forked, or made the process's own.
#pragma once

#include <cstddef>

namespace frames {

// Gives the whole pages inside storage whose content is no longer needed
// back to the system: they read as zero when next touched, and a process
// of its own fills them fresh instead of copying a page it shares.
void drop_pages(void* p, std::size_t bytes);
// Memory a process writes whole before it reads it again (scratch work
// arrays): a process it forks finds the whole pages inside it zero instead
// of sharing them, so that writing them later copies no page the other
// holds (a hint: nothing changes where the system has no such call), until
// shared_in_forks. Memory given back to the allocator must be shared in
// forks again, since the allocator hands it on.
void fresh_in_forks(void* p, std::size_t bytes);
void shared_in_forks(void* p, std::size_t bytes);
// Gives the whole pages of memory that a forked process may share, their
// content kept, pages of this process's own at once before they are
// written: copied into fresh memory moved into their place, instead of one
// page fault and one flush of every processor's page translations for each
// page written. Memory that cannot be moved stays as it is.
void own_pages(void* p, std::size_t bytes);

}  // namespace frames
