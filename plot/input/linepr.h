// Shared record /linepr/: the unit every echo, progress line and error
// message is written to (6, standard output). A program linking an object
// module that writes on it defines the record: `linepr_t linepr;`.
#pragma once

struct linepr_t {
    int lp = 6;
};
extern linepr_t linepr;
