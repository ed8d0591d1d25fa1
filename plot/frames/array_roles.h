// The roles of a run's arrays, told where an array is allocated or about
// to be written, so that the memory can be handled by what each holds:
//   scratch:     rebuilt whole before it is read (work arrays between maps);
//   per_section: written whole for each section before it is read;
//   carried:     built up from one map to the next, and kept as it stands
//                wherever the run goes on;
//   input:       read-only once the derive step has written it.
// A unit that allocates tags its arrays; what is done with the memory is
// decided elsewhere (nothing, unless a handler is set).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace array_roles {

enum class Role { scratch, per_section, carried, input };
constexpr int role_count = 4;

using Piece = std::pair<void*, std::size_t>;  // start and bytes
using Pieces = std::vector<Piece>;

// The memory of a role from now on: tag adds a piece (input: tagged where
// the derive step is about to write it), clear forgets the role's pieces.
void tag(Role role, void* p, std::size_t bytes);
void clear(Role role);
// The pieces of a role, as tagged since it was last cleared.
const Pieces& pieces(Role role);
// Called at every tag (none: nullptr).
void set_handler(void (*at_tag)(Role role, void* p, std::size_t bytes));

}  // namespace array_roles
