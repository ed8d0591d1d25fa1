// Taping (see ncar_tape.h): every GKS routine NCAR Graphics or this layer
// may call while a layer is drawn is linked to a wrapper here (the link
// options of plot_draw name them: --wrap=gpl_ makes each call of gpl_ a call
// of __wrap_gpl_, and __real_gpl_ the routine itself). A wrapper writes the
// call on the tape being made, if any, tells the fill control what it
// does with GKS's fill colour, and passes it on.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "ncar_tape.h"
#include "ncar_layer.h"

namespace ncar {
namespace {

// Codes kept in Tape::Call::op, grouped by the arguments they store. Each name is op_ plus the
// linker name, because the macros below paste it together. A new code needs both a wrapper that
// writes it and a case in tape_play that reads the arguments back in the same order.
enum Op : int {
    op_gpl_, op_gfa_, op_gpm_,                                   // n points
    op_gsplci_, op_gsfaci_, op_gsfais_, op_gspmci_, op_gsmk_,      // one integer
    op_gstxci_, op_gsclip_, op_gselnt_, op_gsln_, op_gstxp_, op_gspmi_,
    op_gstxal_, op_gstxfp_,                                     // two integers
    op_gslwsc_, op_gsmksc_, op_gschh_, op_gschsp_, op_gschxp_,     // one float
    op_gschup_,                                                // two floats
    op_gswn_, op_gsvp_,                                         // integer, four floats
    op_gsasf_,                                                 // 13 integers
    op_gtx_                                                    // two floats, text
};

// The one taping in progress, shared by all wrappers. The tape belongs to the caller of tape_start
// and has to stay in place until tape_stop lets go of it.
struct Taping {
    Tape* tape = nullptr;  // the tape being made
    bool good = false;     // it can be played
    // GKS routines may call each other through these same wrappers. Only the outermost call is
    // written, since playing it makes the inner ones happen again.
    int gks_depth = 0;     // > 0 inside a wrapped GKS routine
};
Taping taping_state;

// Is the call to be written on a tape (one being made, and not a call GKS
// makes of itself)?
bool on_tape() { return taping_state.tape && taping_state.gks_depth == 0; }

// Appends a call whose i and f point at the present ends of ints and floats, so it must run before
// the arguments are appended. With 5 integers on the tape, a gstxal_ call gets i = 5 and its two
// values land at 5 and 6. It does not test on_tape itself: without a tape it would follow a null
// pointer. The reference holds only until the next call is added.
Tape::Call& tape_call(int op) {
    Tape& t = *taping_state.tape;
    Tape::Call c;
    c.op = op;
    c.i = t.ints.size();
    c.f = t.floats.size();
    t.calls.push_back(c);
    return t.calls.back();
}

void tape_ints(int op, std::initializer_list<int> v) {
    if (!on_tape()) return;
    tape_call(op);
    taping_state.tape->ints.insert(taping_state.tape->ints.end(), v);
}

void tape_floats(int op, std::initializer_list<int> vi, std::initializer_list<float> vf) {
    if (!on_tape()) return;
    tape_call(op);
    Tape& t = *taping_state.tape;
    t.ints.insert(t.ints.end(), vi);
    t.floats.insert(t.floats.end(), vf);
}

void tape_points(int op, int n, const float* x, const float* y) {
    if (!on_tape()) return;
    tape_call(op).n = n;
    if (n > 0) {
        Tape& t = *taping_state.tape;
        t.floats.insert(t.floats.end(), x, x + n);
        t.floats.insert(t.floats.end(), y, y + n);
    }
}

// A call that GKS makes inside a recorded one does no harm to the tape, because the outer call
// brings it about again on playing.
void tape_spoiled() {
    if (on_tape()) taping_state.good = false;
}

// Marks the time inside a real GKS routine. The wrappers create it after writing on the tape; any
// earlier, on_tape would be false and the call would be lost.
struct InGks {
    InGks() { ++taping_state.gks_depth; }
    ~InGks() { --taping_state.gks_depth; }
};

}  // namespace
}  // namespace ncar

extern "C" {
using ncar::InGks;
// Fortran passes arguments by address, so the wrappers copy the values onto the tape before the
// real routine runs. The extern "C" names must match exactly what the linker's --wrap option
// generates.
#define TAPE_POINTS(name)                                        \
    void __real_##name(int*, float*, float*);                    \
    void __wrap_##name(int* n, float* x, float* y) {             \
        ncar::tape_points(ncar::op_##name, *n, x, y);            \
        InGks in;                                                \
        __real_##name(n, x, y);                                  \
    }
#define TAPE_INT(name)                                           \
    void __real_##name(int*);                                    \
    void __wrap_##name(int* a) {                                 \
        ncar::tape_ints(ncar::op_##name, {*a});                  \
        InGks in;                                                \
        __real_##name(a);                                        \
    }
#define TAPE_INT2(name)                                          \
    void __real_##name(int*, int*);                              \
    void __wrap_##name(int* a, int* b) {                         \
        ncar::tape_ints(ncar::op_##name, {*a, *b});              \
        InGks in;                                                \
        __real_##name(a, b);                                     \
    }
#define TAPE_FLOAT(name)                                         \
    void __real_##name(float*);                                  \
    void __wrap_##name(float* a) {                               \
        ncar::tape_floats(ncar::op_##name, {}, {*a});            \
        InGks in;                                                \
        __real_##name(a);                                        \
    }
// The transformation number goes to ints and the four limits to floats, so tape_play takes one
// from i and the others from f to f + 3.
#define TAPE_WINDOW(name)                                                  \
    void __real_##name(int*, float*, float*, float*, float*);              \
    void __wrap_##name(int* t, float* a, float* b, float* c, float* d) {   \
        ncar::tape_floats(ncar::op_##name, {*t}, {*a, *b, *c, *d});        \
        InGks in;                                                          \
        __real_##name(t, a, b, c, d);                                      \
    }
// Calls a tape cannot play: the tape made while one comes is not used.
#define TAPE_SPOIL(name, params, args) \
    void __real_##name params;         \
    void __wrap_##name params {        \
        ncar::tape_spoiled();          \
        InGks in;                      \
        __real_##name args;            \
    }

TAPE_POINTS(gpl_)
void __real_gfa_(int*, float*, float*);
// Written out rather than made by TAPE_POINTS because the fill control has to hear that the
// current fill colour is about to be used.
void __wrap_gfa_(int* n, float* x, float* y) {
    ncar::fill_colour_used();
    ncar::tape_points(ncar::op_gfa_, *n, x, y);
    InGks in;
    __real_gfa_(n, x, y);
}
TAPE_POINTS(gpm_)
TAPE_INT(gsplci_)

void __real_gsfaci_(int*);
// The fill control hears of every change, also those GKS makes itself, while sets_fill_colour is
// raised only by a call that goes on the tape. From then on the drawing no longer depends on the
// colour it started with.
void __wrap_gsfaci_(int* a) {
    ncar::fill_colour_set(*a);
    ncar::tape_ints(ncar::op_gsfaci_, {*a});
    if (ncar::on_tape()) ncar::taping_state.tape->sets_fill_colour = true;
    InGks in;
    __real_gsfaci_(a);
}
void __real_gqfaci_(int*, int*);
// An inquiry changes nothing, so it is not written; only the dependence is noted. Setting colour 3
// and then asking leaves reads_fill_colour false, whereas asking first makes it true, and
// tape_fits then compares the starting colour.
void __wrap_gqfaci_(int* errind, int* coli) {
    if (ncar::on_tape() && !ncar::taping_state.tape->sets_fill_colour) ncar::taping_state.tape->reads_fill_colour = true;
    InGks in;
    __real_gqfaci_(errind, coli);
    // Has to follow the real call, which is what fills in *coli.
    ncar::fill_colour_read(*coli);
}
TAPE_INT(gsfais_)
TAPE_INT(gspmci_)
TAPE_INT(gsmk_)
TAPE_INT(gstxci_)
TAPE_INT(gsclip_)
TAPE_INT(gselnt_)
TAPE_INT(gsln_)
TAPE_INT(gstxp_)
TAPE_INT(gspmi_)
TAPE_INT2(gstxal_)
TAPE_INT2(gstxfp_)
TAPE_FLOAT(gslwsc_)
TAPE_FLOAT(gsmksc_)
TAPE_FLOAT(gschh_)
TAPE_FLOAT(gschsp_)
TAPE_FLOAT(gschxp_)
TAPE_WINDOW(gswn_)
TAPE_WINDOW(gsvp_)

void __real_gschup_(float*, float*);
void __wrap_gschup_(float* x, float* y) {
    ncar::tape_floats(ncar::op_gschup_, {}, {*x, *y});
    InGks in;
    __real_gschup_(x, y);
}

void __real_gsasf_(int*);
// The 13 flags come as an array, which tape_ints cannot take, so on_tape is tested here before
// tape_call.
void __wrap_gsasf_(int* lasf) {
    if (ncar::on_tape()) {
        ncar::tape_call(ncar::op_gsasf_);
        ncar::taping_state.tape->ints.insert(ncar::taping_state.tape->ints.end(), lasf, lasf + 13);
    }
    InGks in;
    __real_gsasf_(lasf);
}

void __real_gtx_(float*, float*, char*, std::size_t);
// The length is the hidden argument Fortran adds for a character argument; the text itself has no
// terminator. Characters of all texts share one string: if it holds 12 and "ABC" comes, the call
// gets n = 3 and the integer 12.
void __wrap_gtx_(float* x, float* y, char* text, std::size_t len) {
    if (ncar::on_tape()) {
        ncar::Tape& t = *ncar::taping_state.tape;
        ncar::tape_call(ncar::op_gtx_).n = int(len);
        // The offset is the size before the append below.
        t.ints.push_back(int(t.texts.size()));
        t.floats.insert(t.floats.end(), {*x, *y});
        t.texts.append(text, len);
    }
    InGks in;
    __real_gtx_(x, y, text, len);
}

// These calls still reach GKS; only the tape is given up. The two lengths at the end of gesc_
// belong to its two character arguments and must be handed on too.
TAPE_SPOIL(gscr_, (int* a, int* b, float* r, float* g, float* c), (a, b, r, g, c))
TAPE_SPOIL(gclrwk_, (int* a, int* b), (a, b))
TAPE_SPOIL(guwk_, (int* a, int* b), (a, b))
TAPE_SPOIL(gacwk_, (int* a), (a))
TAPE_SPOIL(gdawk_, (int* a), (a))
TAPE_SPOIL(gopwk_, (int* a, int* b, int* c), (a, b, c))
TAPE_SPOIL(gclwk_, (int* a), (a))
TAPE_SPOIL(gcrsg_, (int* a), (a))
TAPE_SPOIL(gclsg_, (), ())
TAPE_SPOIL(gcsgwk_, (int* a, int* b), (a, b))
TAPE_SPOIL(gesc_, (int* a, int* b, char* c, int* d, int* e, char* f, std::size_t lc, std::size_t lf),
           (a, b, c, d, e, f, lc, lf))
TAPE_SPOIL(gca_, (float* a, float* b, float* c, float* d, int* e, int* f, int* g, int* h, int* i, int* j, int* k),
           (a, b, c, d, e, f, g, h, i, j, k))

#undef TAPE_POINTS
#undef TAPE_INT
#undef TAPE_INT2
#undef TAPE_FLOAT
#undef TAPE_WINDOW
#undef TAPE_SPOIL

void gqln_(int* errind, int* ltype);
void gqfais_(int* errind, int* ints);
void gqcntn_(int* errind, int* ctnr);
void gqnt_(int* ntnr, int* errind, float* window, float* viewpt);
void gqasf_(int* errind, int* lasf);
void gqmksc_(int* errind, float* mszsf);
void gqchh_(int* errind, float* chh);
void gqchup_(int* errind, float* chux, float* chuy);
void gqtxal_(int* errind, int* txalh, int* txalv);
void gqtxfp_(int* errind, int* font, int* prec);
void gqtxp_(int* errind, int* txp);
void gqchsp_(int* errind, float* chsp);
void gqchxp_(int* errind, float* chxp);
}

namespace ncar {

// Flattens the drawing state into two lists. tape_start and tape_fits both use it, so equal states
// give equal lists. Error indicators are stored beside the values, which keeps a failed inquiry
// distinct from a successful one. The fill colour is left out, as it matters only to tapes that
// read it.
void draw_state(std::vector<int>& n, std::vector<float>& f) {
    n.clear();
    f.clear();
    int e = 0, a = 0, b = 0;
    float x = 0, y = 0;
    gqplci_(&e, &a), n.insert(n.end(), {e, a});
    gqln_(&e, &a), n.insert(n.end(), {e, a});
    gqlwsc_(&e, &x), n.push_back(e), f.push_back(x);
    gqfais_(&e, &a), n.insert(n.end(), {e, a});
    gqpmci_(&e, &a), n.insert(n.end(), {e, a});
    gqmk_(&e, &a), n.insert(n.end(), {e, a});
    gqmksc_(&e, &x), n.push_back(e), f.push_back(x);
    gqtxci_(&e, &a), n.insert(n.end(), {e, a});
    gqtxfp_(&e, &a, &b), n.insert(n.end(), {e, a, b});
    gqtxal_(&e, &a, &b), n.insert(n.end(), {e, a, b});
    gqtxp_(&e, &a), n.insert(n.end(), {e, a});
    gqchh_(&e, &x), n.push_back(e), f.push_back(x);
    gqchsp_(&e, &x), n.push_back(e), f.push_back(x);
    gqchxp_(&e, &x), n.push_back(e), f.push_back(x);
    gqchup_(&e, &x, &y), n.push_back(e), f.insert(f.end(), {x, y});
    int lasf[13] = {};
    gqasf_(&e, lasf), n.push_back(e), n.insert(n.end(), lasf, lasf + 13);
    float rect[4] = {};
    gqclip_(&e, &a, rect), n.insert(n.end(), {e, a}), f.insert(f.end(), rect, rect + 4);
    gqcntn_(&e, &a), n.insert(n.end(), {e, a});
    float window[4] = {}, viewport[4] = {};
    // Here a is an input: the transformation number just returned by gqcntn_, so these two
    // inquiries must stay in this order.
    gqnt_(&a, &e, window, viewport), n.push_back(e), f.insert(f.end(), window, window + 4);
    f.insert(f.end(), viewport, viewport + 4);
    // The SPPS mapping is kept besides the GKS window and viewport, since the linear/log flag is
    // not among GKS's values.
    const Mapping m = current();
    f.insert(f.end(), {m.vl, m.vr, m.vb, m.vt, m.wl, m.wr, m.wb, m.wt}), n.push_back(m.lf);
    // Pen moves still buffered are drawn by the first line of the layer.
    n.insert(n.end(), {vctseq_.nq, vctseq_.nf});
    // The counts above are stored as they are, but clamped here so that the loops stay within the
    // buffers.
    for (int k = 0; k < std::clamp(vctseq_.nq, 0, 50); ++k) f.insert(f.end(), {vctseq_.qx[k], vctseq_.qy[k]});
    for (int k = 0; k < std::clamp(vctseq_.nf, 0, 25); ++k) n.push_back(vctseq_.ifs[k]);
}

namespace {

// GKS's fill colour, -1 when it cannot be inquired.
int fill_colour() {
    int e = 0, a = 0;
    // Calling the real routine directly keeps this check from counting as a read by the drawing.
    __real_gqfaci_(&e, &a);
    return e == 0 ? a : -1;
}

}  // namespace

void tape_start(Tape& tape) {
    tape = Tape{};
    draw_state(tape.state_ints, tape.state_floats);
    // -2 means the colour was not known at the start, as against -1 for a failed inquiry.
    tape.fill_colour = fill_colour_unknown() ? -2 : fill_colour();
    // Set last, so that the inquiries above do not touch the new tape.
    taping_state.tape = &tape;
    taping_state.good = true;
}

// Floats are compared exactly, so the smallest difference in the mapping or an attribute makes the
// tape unfit.
bool tape_fits(const Tape& tape) {
    std::vector<int> n;
    std::vector<float> f;
    draw_state(n, f);
    // With either colour unknown the comparison below proves nothing for a drawing that read it;
    // frames_spoiled is called whatever the result.
    if (tape.reads_fill_colour && (fill_colour_unknown() || tape.fill_colour == -2)) frames_spoiled();
    return n == tape.state_ints && f == tape.state_floats &&
           (!tape.reads_fill_colour || fill_colour() == tape.fill_colour);
}

// Without a tape in progress the answer is false. Otherwise the SPPS pen and buffer are saved as
// the drawing left them, since playing bypasses SPPS and would leave them at their old values.
bool tape_stop() {
    if (!taping_state.tape) return false;
    static_assert(sizeof(pltcm_) + sizeof(vctseq_) == 129 * sizeof(int));
    auto& pen = taping_state.tape->pen;
    // pltcm_ goes first and vctseq_ from word 2 on; tape_play copies them back by the same layout.
    pen.resize(129);
    std::memcpy(pen.data(), &pltcm_, sizeof(pltcm_));
    std::memcpy(pen.data() + 2, &vctseq_, sizeof(vctseq_));
    taping_state.tape = nullptr;
    return taping_state.good;
}

// Unlike tape_spoiled, this applies at any depth. Outside a taping it has no lasting effect,
// because tape_start sets good again.
void tape_spoil() { taping_state.good = false; }
bool taping() { return taping_state.tape != nullptr; }

// The real routines are called directly, so the fill control is told by hand for gfa_ and gsfaci_,
// as their wrappers would do. The caller should have a true result from both tape_stop and
// tape_fits before playing.
void tape_play(const Tape& tape) {
    Timed timed;
    for (const Tape::Call& c : tape.calls) {
        // The Fortran interfaces take non-const pointers, though these routines only read their
        // arguments. A call without integers or floats gets a pointer it does not use.
        int* i = const_cast<int*>(tape.ints.data()) + c.i;
        float* f = const_cast<float*>(tape.floats.data()) + c.f;
        int n = c.n;
        switch (c.op) {
            case op_gpl_: __real_gpl_(&n, f, f + n); break;
            case op_gfa_: fill_colour_used(), __real_gfa_(&n, f, f + n); break;
            case op_gpm_: __real_gpm_(&n, f, f + n); break;
            case op_gsplci_: __real_gsplci_(i); break;
            case op_gsfaci_: fill_colour_set(*i), __real_gsfaci_(i); break;
            case op_gsfais_: __real_gsfais_(i); break;
            case op_gspmci_: __real_gspmci_(i); break;
            case op_gsmk_: __real_gsmk_(i); break;
            case op_gstxci_: __real_gstxci_(i); break;
            case op_gsclip_: __real_gsclip_(i); break;
            case op_gselnt_: __real_gselnt_(i); break;
            case op_gsln_: __real_gsln_(i); break;
            case op_gstxp_: __real_gstxp_(i); break;
            case op_gspmi_: __real_gspmi_(i); break;
            case op_gstxal_: __real_gstxal_(i, i + 1); break;
            case op_gstxfp_: __real_gstxfp_(i, i + 1); break;
            case op_gslwsc_: __real_gslwsc_(f); break;
            case op_gsmksc_: __real_gsmksc_(f); break;
            case op_gschh_: __real_gschh_(f); break;
            case op_gschsp_: __real_gschsp_(f); break;
            case op_gschxp_: __real_gschxp_(f); break;
            case op_gschup_: __real_gschup_(f, f + 1); break;
            case op_gswn_: __real_gswn_(i, f, f + 1, f + 2, f + 3); break;
            case op_gsvp_: __real_gsvp_(i, f, f + 1, f + 2, f + 3); break;
            case op_gsasf_: __real_gsasf_(i); break;
            case op_gtx_: {
                // Offset and length cut this text out of the shared string, into a copy that can
                // be passed as writable.
                std::string t = tape.texts.substr(std::size_t(*i), std::size_t(n));
                __real_gtx_(f, f + 1, t.data(), t.size());
                break;
            }
        }
    }
    // The pen is empty on a tape that tape_stop never finished, and SPPS is then left alone.
    if (tape.pen.size() == 129) {
        std::memcpy(&pltcm_, tape.pen.data(), sizeof(pltcm_));
        std::memcpy(&vctseq_, tape.pen.data() + 2, sizeof(vctseq_));
    }
}

}  // namespace ncar
