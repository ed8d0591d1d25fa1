// The files a program opens to read, handed to the listener.
#include "inputs.h"

namespace rt {

namespace {

InputListener g_listener = nullptr;

}  // namespace

void set_input_listener(InputListener listener) { g_listener = listener; }

void input_opened(int fd, const std::string& name) {
    if (g_listener) g_listener(fd, name);
}

}  // namespace rt
