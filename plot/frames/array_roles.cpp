// The registry of array roles (array_roles.h).
#include "frames/array_roles.h"

namespace array_roles {

namespace {

// Lists memory pieces by role, indexed by the enum's value, and tells an optional handler of each
// new one.
struct Registry {
    Pieces pieces[role_count];
    void (*at_tag)(Role, void*, std::size_t) = nullptr;
};
Registry registry;

}  // namespace

void tag(Role role, void* p, std::size_t bytes) {
    registry.pieces[int(role)].emplace_back(p, bytes);
    // The piece is listed first, so the handler finds it in pieces(role); tags made before
    // set_handler are not replayed.
    if (registry.at_tag) registry.at_tag(role, p, bytes);
}

void clear(Role role) { registry.pieces[int(role)].clear(); }

const Pieces& pieces(Role role) { return registry.pieces[int(role)]; }

void set_handler(void (*at_tag)(Role, void*, std::size_t)) { registry.at_tag = at_tag; }

}  // namespace array_roles
