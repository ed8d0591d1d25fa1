// Format texts interpreted at run time, with the rules of Fortran formatted
// I/O as gfortran applies them: numbers are rounded from the exact decimal
// value of the binary number (ties to even, as gfortran's default mode),
// negative values keep their sign also when they round to zero, a field too
// narrow is filled with asterisks, and a format is re-used from its last
// level-1 group while items remain.
#include "rt/fmt.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "rt/chars.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace rt {

namespace {

// The order matters: is_data takes the range from A to L as the descriptors that use up an item. A
// new data descriptor belongs inside that range, a control descriptor outside it.
enum class Op : unsigned char { Lit, A, I, F, E, D, G, L, X, T, TL, TR, Slash, Colon, P, SP, SS, BN, BZ, Group };

bool is_data(Op op) { return op >= Op::A && op <= Op::L; }

// One descriptor or one group of a parsed format. The fields are shared between descriptors, so
// i5.3 keeps its 3 in e, and 5x is a single node with w = 5 rather than a repeat of 5. Literals
// and groups leave at as 0.
struct Node {
    Op op = Op::Lit;
    int rep = 1;
    int w = -1;  // width (-1: none given); X, T, TL, TR: the count; P: the scale factor
    int d = -1;  // decimals
    int e = -1;  // exponent digits (E, D, G) or minimum digits m (I)
    std::string lit;
    std::vector<Node> kids;
    std::size_t at = 0, end = 0;  // where the descriptor stands in the text: its letter to its end
};

// The items between the outer parentheses are the kids of top. rev stays 0 when there is no group
// among them, and the whole format is then used again.
struct Format {
    Node top;
    std::size_t rev = 0;       // first level-1 item used again on reversion
    bool rev_has_data = false;
};

// Parser::number stops at the first digit that takes it past this limit, so its sum cannot
// overflow, and widths and counts fit an int with room to spare.
constexpr int max_count = 100000;  // largest repeat count or width accepted
// Bounds on what one write may produce, so that a format text from input
// with nested repeat counts cannot exhaust memory.
constexpr std::size_t max_line = 1000000;
// Nested repeats of a descriptor such as t1 write nothing and never lengthen the line, so max_line
// would not end them; this limit does.
constexpr std::size_t max_idle = 1000000;  // control edit descriptors in a row without an item

// ---------------------------------------------------------------- parsing

struct Parser {
    // A recursive-descent parser: group reads items up to its right parenthesis, and item calls
    // group again for a left one. p is the next character to read in s, which is a view, so the
    // text must outlive the parser.
    std::string_view s;
    std::size_t p = 0;
    std::string err;

    // Returns false so that a caller can fail and leave in one statement. The first reason is
    // kept: when number fails and its caller then fails with a text of its own, the inner reason
    // is the one reported.
    bool fail(const std::string& why) {
        if (err.empty()) err = why;
        return false;
    }
    // Blanks between the parts of a descriptor do not count, so "f 8 . 2" reads as f8.2. Within a
    // number they do end it, as number skips blanks just before its first digit.
    void skip() {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    }
    bool digit_next() {
        skip();
        return p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]));
    }
    bool number(int& v) {
        skip();
        if (p >= s.size() || !std::isdigit(static_cast<unsigned char>(s[p]))) return fail("number expected");
        long n = 0;
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
            n = n * 10 + (s[p] - '0');
            if (n > max_count) return fail("number too large");
            ++p;
        }
        v = static_cast<int>(n);
        return true;
    }
    // Looks at the next character that is not a blank, in lower case, without taking it; a caller
    // that accepts it must advance p itself.
    bool lower_next(char& c) {
        skip();
        if (p >= s.size()) return false;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[p])));
        return true;
    }

    // Width, optional .d and optional E exponent digits after a descriptor letter.
    bool wde(Node& n, bool need_w, bool need_d, bool allow_e) {
        // For e12.4e3 this leaves w = 12, d = 4 and e = 3. A part that is not given stays at -1,
        // which the output routines and desc rely on.
        if (digit_next()) {
            if (!number(n.w)) return false;
        } else if (need_w) {
            return fail("width expected after " + std::string(1, op_letter(n.op)));
        }
        char c;
        if (n.w >= 0 && lower_next(c) && c == '.') {
            ++p;
            // g0 is the one descriptor that may do without decimals here.
            if (!number(n.d)) return false;
        } else if (need_d && !(n.op == Op::G && n.w == 0)) {
            return fail("decimals expected after " + std::string(1, op_letter(n.op)) + std::to_string(n.w));
        }
        // An e without a digit behind it is not an exponent width. p goes back to it, and item
        // then meets it as a descriptor of its own.
        if (allow_e && n.d >= 0 && lower_next(c) && c == 'e') {
            const std::size_t save = p;
            ++p;
            if (digit_next()) {
                if (!number(n.e)) return false;
                if (n.e == 0) return fail("zero exponent digits");
            } else {
                p = save;
            }
        }
        return true;
    }

    static char op_letter(Op op) {
        switch (op) {
            case Op::A: return 'a';
            case Op::I: return 'i';
            case Op::F: return 'f';
            case Op::E: return 'e';
            case Op::D: return 'd';
            case Op::G: return 'g';
            case Op::L: return 'l';
            default: return '?';
        }
    }

    // Expects p on the opening quote and leaves it after the closing one. Two quotes in a row
    // stand for one, so 'it''s' gives it's; blanks inside the text are kept.
    bool literal(char q, std::string& out) {
        ++p;  // opening quote
        for (;;) {
            if (p >= s.size()) return fail("unterminated text");
            if (s[p] == q) {
                if (p + 1 < s.size() && s[p + 1] == q) {
                    out.push_back(q);
                    p += 2;
                    continue;
                }
                ++p;
                return true;
            }
            out.push_back(s[p++]);
        }
    }

    bool item(std::vector<Node>& out, int depth) {
        skip();
        Node n;
        // A count of -1 means that none was written. This keeps a missing count (x means 1x, p is
        // refused) apart from a written 0, which is refused further down.
        int rep = -1;
        // group has skipped the blanks and made sure that a character is left, so s[p] exists
        // here.
        char c = s[p];
        // A sign can open nothing but a scale factor, such as -2p; k is stored with its sign in w.
        if (c == '+' || c == '-') {  // signed scale factor
            const bool neg = c == '-';
            ++p;
            int k;
            if (!number(k)) return false;
            char l;
            if (!lower_next(l) || l != 'p') return fail("p expected after a signed number");
            ++p;
            n.op = Op::P;
            n.w = neg ? -k : k;
            out.push_back(std::move(n));
            return true;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (!number(rep)) return false;
            skip();
            if (p >= s.size()) return fail("missing right parenthesis");
            c = s[p];
        }
        if (c == '(') {
            ++p;
            // The limit also bounds the recursion of walk, has_data and list_values, which follow
            // the same nesting.
            if (depth >= 50) return fail("groups nested too deeply");
            n.op = Op::Group;
            if (!group(n, depth + 1)) return false;
        } else if (c == '\'' || c == '"') {
            n.op = Op::Lit;
            if (!literal(c, n.lit)) return false;
        } else {
            n.at = p;
            ++p;
            switch (std::tolower(static_cast<unsigned char>(c))) {
                // The number before p is the scale factor and not a repeat, so rep is cleared
                // again, as for x and h. In 2pf8.3 the p ends its item here and f8.3 is read as
                // the next one, with no comma needed.
                case 'p':
                    if (rep < 0) return fail("scale factor needs a number before p");
                    n.op = Op::P;
                    n.w = rep;
                    rep = -1;
                    break;
                case 'x':
                    n.op = Op::X;
                    n.w = rep < 0 ? 1 : rep;
                    rep = -1;
                    break;
                // The text is taken by count, blanks and quotes included: 3ha,b is the text a,b.
                case 'h':
                    if (rep <= 0) return fail("h needs a count");
                    if (p + static_cast<std::size_t>(rep) > s.size()) return fail("h text runs past the end");
                    n.op = Op::Lit;
                    n.lit = std::string(s.substr(p, static_cast<std::size_t>(rep)));
                    p += static_cast<std::size_t>(rep);
                    rep = -1;
                    break;
                case '/': n.op = Op::Slash; break;
                case ':': n.op = Op::Colon; break;
                // Without a width w stays at -1, which stands for the length of the item on output
                // and of the target on input.
                case 'a':
                    n.op = Op::A;
                    if (digit_next()) {
                        if (!number(n.w)) return false;
                        if (n.w == 0) return fail("zero width for a");
                    }
                    break;
                case 'i':
                    n.op = Op::I;
                    if (!number(n.w)) return fail("width expected after i");
                    {
                        char l;
                        // The minimum number of digits goes into e: i5.3 writes 7 as "  007". With
                        // i0 the field has no fixed width, so the minimum is not held against it.
                        if (lower_next(l) && l == '.') {
                            ++p;
                            if (!number(n.e)) return false;
                            if (n.w > 0 && n.e > n.w) return fail("minimum digits wider than the field");
                        }
                    }
                    break;
                case 'f':
                    n.op = Op::F;
                    if (!wde(n, true, true, false)) return false;
                    break;
                case 'e':
                case 'd':
                case 'g': {
                    // The three letters share one reading. D may not carry an exponent width, and
                    // a width of 0 is left to g alone.
                    const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    n.op = l == 'e' ? Op::E : l == 'd' ? Op::D : Op::G;
                    if (!wde(n, true, true, n.op != Op::D)) return false;
                    if (n.w == 0 && n.op != Op::G) return fail("zero width for " + std::string(1, l));
                    break;
                }
                case 'l':
                    n.op = Op::L;
                    if (!number(n.w)) return fail("width expected after l");
                    if (n.w == 0) return fail("zero width for l");
                    break;
                case 't': {
                    char l;
                    n.op = Op::T;
                    // A second letter makes it a move relative to the present column. Plain t
                    // counts columns from 1, which is why t0 is refused.
                    if (lower_next(l) && (l == 'l' || l == 'r')) {
                        ++p;
                        n.op = l == 'l' ? Op::TL : Op::TR;
                    }
                    if (!number(n.w)) return fail("count expected after t");
                    if (n.op == Op::T && n.w == 0) return fail("t0 is not a column");
                    break;
                }
                case 's': {
                    char l;
                    // Both s and ss switch the plus sign off; sp switches it on.
                    n.op = Op::SS;
                    if (lower_next(l) && (l == 'p' || l == 's')) {
                        ++p;
                        if (l == 'p') n.op = Op::SP;
                    }
                    break;
                }
                case 'b': {
                    char l;
                    if (!lower_next(l) || (l != 'n' && l != 'z')) return fail("bn or bz expected");
                    ++p;
                    n.op = l == 'n' ? Op::BN : Op::BZ;
                    break;
                }
                default:
                    return fail(std::string("unknown edit descriptor ") + c);
            }
        }
        // Reached by descriptors that still own their count. After x, p and h, rep is back at -1,
        // so 0x and 0p pass.
        if (rep == 0) return fail("zero repeat count");
        if (rep > 0) n.rep = rep;
        // A look-ahead may have moved p over blanks behind the descriptor; list_values cuts them
        // off again before it reports the length.
        n.end = p;
        out.push_back(std::move(n));
        return true;
    }

    // The items of a group up to its right parenthesis (the left one is read).
    bool group(Node& g, int depth) {
        // Commas are passed over wherever they stand between items, so they are optional and may
        // be repeated: (a,,i5) and (a i5) give the same two items.
        for (;;) {
            skip();
            if (p >= s.size()) return fail("missing right parenthesis");
            if (s[p] == ')') {
                ++p;
                return true;
            }
            if (s[p] == ',') {
                ++p;
                continue;
            }
            if (!item(g.kids, depth)) return false;
        }
    }
};

// Tells whether a pass from item "from" can use up an item at all, looking into nested groups.
bool has_data(const std::vector<Node>& kids, std::size_t from) {
    for (std::size_t i = from; i < kids.size(); ++i) {
        const Node& n = kids[i];
        if (is_data(n.op)) return true;
        if (n.op == Op::Group && has_data(n.kids, 0)) return true;
    }
    return false;
}

// The text has to be one group in parentheses, with blanks allowed before and after it. On
// failure, why holds the reason and f is left half filled, so callers drop it.
bool parse(std::string_view text, Format& f, std::string& why) {
    Parser ps;
    ps.s = text;
    ps.skip();
    if (ps.p >= text.size() || text[ps.p] != '(') {
        why = "format must begin with (";
        return false;
    }
    ++ps.p;
    f.top.op = Op::Group;
    if (!ps.group(f.top, 0)) {
        why = ps.err;
        return false;
    }
    ps.skip();
    if (ps.p != text.size()) {
        why = "text after the closing parenthesis";
        return false;
    }
    // Searching from the back finds the last group directly under the top. For (a,2(i5),f8.2) rev
    // is 1: a second pass repeats 2(i5) and goes on to f8.2, without the a.
    f.rev = 0;
    for (std::size_t i = f.top.kids.size(); i-- > 0;)
        if (f.top.kids[i].op == Op::Group) {
            f.rev = i;
            break;
        }
    f.rev_has_data = has_data(f.top.kids, f.rev);
    return true;
}

// The end of the road for a format fault: the message goes to the log between empty lines and is
// then handed to stop.
[[noreturn]] void format_fault(std::string_view format, const std::string& why) {
    const std::string message = "error in format - " + why + ": " + std::string(format);
    text_write(6, "");
    text_write(6, message);
    text_write(6, "");
    stop(message);
}

// The is_transparent mark lets find take a string_view, so a format that is already known costs no
// string.
struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};

// Parsed formats by text: the same few format texts are used for every line.
const Format& parsed(std::string_view text) {
    // The reference handed out stays good while entries are added, but not past a clear, so a
    // caller must be done with it before the next call. A faulty format stops the run and is not
    // stored.
    static std::unordered_map<std::string, Format, ViewHash, std::equal_to<>> cache;
    auto it = cache.find(text);
    if (it != cache.end()) return it->second;
    Format f;
    std::string why;
    if (!parse(text, f, why)) format_fault(text, why);
    if (cache.size() > 1000) cache.clear();
    return cache.emplace(std::string(text), std::move(f)).first->second;
}

// Rebuilds the descriptor for messages, with e printed after a point for I (i5.3) and after an e
// for the reals (e12.4e3).
std::string desc(const Node& n) {
    std::string s(1, Parser::op_letter(n.op));
    if (n.w >= 0) s += std::to_string(n.w);
    if (n.op == Op::I) {
        if (n.e >= 0) s += "." + std::to_string(n.e);
    } else if (n.d >= 0) {
        s += "." + std::to_string(n.d);
        if (n.e >= 0) s += "e" + std::to_string(n.e);
    }
    return s;
}

// ------------------------------------------------------------ the walk

// Runs the format over the handler's items: data edit descriptors take
// items, the format stops at the first data descriptor (or colon) that
// finds no item left, and reverts to its last level-1 group while items
// remain.
template <class H>
bool walk(const std::vector<Node>& kids, std::size_t from, H& h) {
    // False means stop: no item is left for a data descriptor or colon, or the handler met an
    // error. Texts after the last item are still written up to that place: (i3,", ",i3) with the
    // single item 7 gives "  7, ".
    for (std::size_t i = from; i < kids.size(); ++i) {
        const Node& n = kids[i];
        for (int r = 0; r < n.rep; ++r) {
            if (n.op == Op::Group) {
                if (!walk(n.kids, 0, h)) return false;
            } else if (is_data(n.op)) {
                if (!h.more() || !h.data(n)) return false;
            } else if (n.op == Op::Colon) {
                if (!h.more()) return false;
            } else if (!h.control(n)) {
                return false;
            }
        }
    }
    return true;
}

template <class H>
void run(const Format& f, H& h) {
    // A pass that ran to the end with items left starts a new line and goes again from rev: (i4)
    // with three items gives three lines. The scale factor and sign mode carry over from pass to
    // pass.
    if (!walk(f.top.kids, 0, h)) return;
    while (h.more()) {
        // Without a data descriptor in the part used again, no pass would take an item and the
        // loop would not end.
        if (!f.rev_has_data) {
            h.err = "no edit descriptor left for the items";
            return;
        }
        if (!h.newline()) return;
        if (!walk(f.top.kids, f.rev, h)) return;
    }
}

// ------------------------------------------------------ number output

void stars(std::string& out, int w) { out.assign(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

// Right-justifies s in w columns. A width of 0 or less means as wide as needed; a text that is too
// long becomes w asterisks.
void pad_to(std::string& out, const std::string& s, int w) {
    if (w <= 0) {
        out = s;
    } else if (static_cast<int>(s.size()) > w) {
        stars(out, w);
    } else {
        out.assign(static_cast<std::size_t>(w) - s.size(), ' ');
        out += s;
    }
}

const char* sign_of(bool neg, bool plus) { return neg ? "-" : plus ? "+" : ""; }

// Infinity and NaN as gfortran writes them in F, E and G fields.
void out_special(std::string& out, double x, int w, bool plus) {
    // The long form needs 8 columns plus one for a sign: -Infinity fits from 9 on, and 8 columns
    // hold "    -Inf". With width 0 the short form is used, and NaN carries no sign.
    std::string s;
    if (std::isnan(x)) {
        s = "NaN";
    } else {
        const bool neg = std::signbit(x);
        const char* sg = sign_of(neg, plus);
        const int need_long = 8 + static_cast<int>(std::strlen(sg));
        s = std::string(sg) + ((w == 0 || w >= need_long) ? "Infinity" : "Inf");
        if (w == 0) s = std::string(sg) + "Inf";
    }
    pad_to(out, s, w);
}

// Fixed form of ax (>= 0) with q >= 0 decimals, exactly rounded.
void fixed_text(double ax, int q, std::string& buf) {
    // A double has at most 309 digits before the point, so q + 330 characters hold the digits, the
    // point and the decimals.
    buf.resize(static_cast<std::size_t>(q) + 330);
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), ax, std::chars_format::fixed, q);
    buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
}

// n significant digits of ax (> 0), exactly rounded; returns the decimal
// exponent of the first digit (ax ~ d.ddd * 10^exp).
int sci_digits(double ax, int n, std::string& digs) {
    // The rounding comes before the exponent is read, so a carry is already in it: 9.996 with n =
    // 3 gives the digits 100 and exponent 1.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, n - 1);
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<std::size_t>(r.ptr - buf)));
    digs.clear();
    for (const char* c = buf; c < e; ++c)
        if (*c != '.') digs.push_back(*c);
    int ex = 0;
    // from_chars does not accept a plus sign, so it is stepped over; a minus sign is left for it
    // to read.
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), r.ptr, ex);
    return ex;
}

// Fw.d under scale factor k (the value is multiplied by 10^k).
void out_f(std::string& out, double x, int w, int d, int k, bool plus) {
    if (!std::isfinite(x)) return out_special(out, x, w, plus);
    const bool neg = std::signbit(x);
    const double ax = std::fabs(x);
    // A quick way out for values far too large for the field, before a long text is made. ax is at
    // least 2^(e2-1), and 0.30103 turns that power into decimal digits: 1e30 in f8.2 has e2 = 100,
    // and 29.8 is above 10.
    if (w > 0 && ax != 0) {
        int e2;
        std::frexp(ax, &e2);
        if ((e2 - 1) * 0.30103 + k > w + 2) return stars(out, w);
    }
    std::string all, ip, fp;
    // The scale factor moves the point in the printed digits instead of multiplying the value,
    // which would round twice. 1.2345 with k = 2 and d = 2 is printed with 4 decimals, np becomes
    // 3, and the result is 123.45.
    const int q = d + k;
    if (q >= 0) {
        fixed_text(ax, q, all);
        std::size_t point = all.find('.');
        if (point == std::string::npos) point = all.size();
        std::string digs = all.substr(0, point);
        if (point < all.size()) digs += all.substr(point + 1);
        const long np = static_cast<long>(point) + k;
        // With a negative k the point may move left of the first digit. 12.25 with k = -3 and d =
        // 5 gives np = -1, so one zero goes in front of 1225 and the result is .01225.
        if (np <= 0) {
            fp = std::string(static_cast<std::size_t>(-np), '0') + digs;
        } else {
            ip = digs.substr(0, static_cast<std::size_t>(np));
            fp = digs.substr(static_cast<std::size_t>(np));
        }
    } else {
        // The rounding falls left of the point: scale in binary.
        fixed_text(ax * std::pow(10.0, k), d, all);
        const std::size_t point = all.find('.');
        ip = all.substr(0, point);
        if (point != std::string::npos) fp = all.substr(point + 1);
    }
    std::size_t z = 0;
    while (z < ip.size() && ip[z] == '0') ++z;
    ip.erase(0, z);
    std::string s = sign_of(neg, plus);
    const int need = static_cast<int>(s.size() + ip.size() + 1 + fp.size());
    // A zero before the point is written when the field has room for it: 0.5 is "0.50" in f4.2 and
    // ".50" in f3.2. f0.0 gets it as well, since its text would otherwise have no digit.
    if (ip.empty() && ((w == 0 && d == 0) || (w > 0 && need + 1 <= w))) ip = "0";
    s += ip;
    s += '.';
    s += fp;
    pad_to(out, s, w);
}

// Ew.d[Ee] (and Dw.d) under scale factor k.
bool out_e(std::string& out, double x, int w, int d, int e, int k, char letter, bool plus) {
    // Outside this range of scale factors no digits would be left or too many would be needed; the
    // caller reports false as an error. For d = 4, k may run from -3 to 5.
    if (!(k > -d && k < d + 2)) return false;
    if (!std::isfinite(x)) {
        out_special(out, x, w, plus);
        return true;
    }
    const bool neg = std::signbit(x);
    const double ax = std::fabs(x);
    // With k > 0, k digits stand before the point and d + 1 are shown. Otherwise -k zeros follow
    // the point, then d + k digits. In e12.4, 1250 is "  0.1250E+04" with k = 0 and "  1.2500E+03"
    // with k = 1.
    const int nd = k > 0 ? d + 1 : d + k;
    std::string digs;
    int ex = 0;
    if (ax == 0) {
        digs.assign(static_cast<std::size_t>(nd), '0');
    } else {
        ex = sci_digits(ax, nd, digs) + 1 - k;
    }
    std::string s = sign_of(neg, plus);
    if (k <= 0) {
        // Counts the columns used without a zero before the point: the sign, the point, the zeros,
        // the digits and the exponent part. The zero is added if one more column fits.
        const int need = static_cast<int>(s.size()) + 1 - k + nd + (e < 0 ? 4 : e + 2);
        if (need + 1 <= w) s += '0';
        s += '.';
        s.append(static_cast<std::size_t>(-k), '0');
        s += digs;
    } else {
        s += digs.substr(0, static_cast<std::size_t>(k));
        s += '.';
        s += digs.substr(static_cast<std::size_t>(k));
    }
    const int aex = ex < 0 ? -ex : ex;
    const char esign = ex < 0 ? '-' : '+';
    char eb[16];
    if (e < 0) {
        // Without a given exponent width the exponent part has four columns. Three digits
        // therefore take the place of the letter, so 1e-120 in e12.4 ends in "0.1000-119".
        if (aex <= 99) {
            std::snprintf(eb, sizeof eb, "%c%c%02d", letter, esign, aex);
        } else if (aex <= 999) {
            std::snprintf(eb, sizeof eb, "%c%03d", esign, aex);
        } else {
            stars(out, w);
            return true;
        }
    } else {
        int lim = 1;
        // The loop stops growing lim once it is above 100000, which no exponent of a double
        // reaches, so a large e cannot overflow it.
        for (int i = 0; i < e && lim <= 100000; ++i) lim *= 10;
        if (aex >= lim) {
            stars(out, w);
            return true;
        }
        std::snprintf(eb, sizeof eb, "%c%c%0*d", letter, esign, e > 9 ? 9 : e, aex);
    }
    s += eb;
    pad_to(out, s, w);
    return true;
}

// Gw.d[Ee] for a real: F form when the value rounded to d digits lies in
// [0.1, 10^d), followed by the blanks the exponent would take; else E form.
bool out_g(std::string& out, double x, int w, int d, int e, int k, bool plus) {
    if (!std::isfinite(x)) {
        out_special(out, x, w, plus);
        return true;
    }
    const int nb = e < 0 ? 4 : e + 2;
    const double ax = std::fabs(x);
    int s = 0;
    // s is the number of digits before the point once the value is rounded to d digits, so
    // rounding decides the form: with d = 4, 0.99996 has s = 1 and is written 1.000, while 99999
    // has s = 6 and takes the E form.
    if (ax != 0) {
        if (d == 0) return out_e(out, x, w, d, e, k, 'E', plus);
        std::string digs;
        s = sci_digits(ax, d, digs) + 1;
        if (s < 0 || s > d) return out_e(out, x, w, d, e, k, 'E', plus);
    } else {
        s = d > 0 ? 1 : 0;
    }
    const int fw = w - nb;
    if (fw <= 0) {
        stars(out, w);
        return true;
    }
    // The d digits are shared out around the point: 12.5 in g12.4 has s = 2 and is written as f8.2
    // with four blanks after it. The scale factor is passed as 0 because it has no effect in this
    // form.
    out_f(out, x, fw, d - s, 0, plus);
    out.append(static_cast<std::size_t>(nb), ' ');
    return true;
}

void out_i(std::string& out, std::int64_t v, int w, int m, bool plus) {
    const bool neg = v < 0;
    // Subtracting in unsigned arithmetic gives the magnitude also for the lowest 64-bit value,
    // which has no positive counterpart.
    std::uint64_t u = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    char b[32];
    auto r = std::to_chars(b, b + sizeof b, u);
    std::string digs(b, r.ptr);
    // A minimum of 0 digits writes the value 0 as blanks. Where the width is 0 too, the text would
    // be empty, and a single 0 is written after all.
    if (m == 0 && u == 0) digs.clear();
    if (m > 0 && static_cast<int>(digs.size()) < m) digs.insert(0, static_cast<std::size_t>(m) - digs.size(), '0');
    std::string s = sign_of(neg, plus);
    s += digs;
    if (w == 0 && s.empty()) s = "0";
    pad_to(out, s, w);
}

// ------------------------------------------------------------ writing

// What writing and reading share: the column, the scale factor, the
// error, and the guard against formats that run on without items.
struct Cursor {
    // pos is the next column, counted from 0. The handlers set idle back to 0 in data, so it
    // measures a run of control descriptors and not their total.
    std::size_t pos = 0;
    int scale = 0;
    std::size_t idle = 0;
    std::string err;

    // Counts a control edit descriptor; false once too many came in a row.
    bool count() {
        if (++idle <= max_idle) return true;
        err = "more than " + std::to_string(max_idle) + " edit descriptors without an item";
        return false;
    }

    // Column moves and the scale factor; false for other descriptors.
    bool position(const Node& n) {
        // t counts from 1 and pos from 0, hence the subtraction. Moves to the left stop at the
        // first column: tl5 at pos 3 gives 0.
        switch (n.op) {
            case Op::X:
            case Op::TR: pos += static_cast<std::size_t>(n.w); return true;
            case Op::T: pos = static_cast<std::size_t>(n.w - 1); return true;
            case Op::TL: pos = pos > static_cast<std::size_t>(n.w) ? pos - static_cast<std::size_t>(n.w) : 0; return true;
            case Op::P: scale = n.w; return true;
            default: return false;
        }
    }
};

// The output handler of walk and run. cur is the line being built, and lines holds the finished
// ones; plus remembers sp until s or ss.
struct Writer : Cursor {
    std::span<const FmtArg> items;
    std::size_t k = 0;
    std::vector<std::string> lines;
    std::string cur;
    bool plus = false;
    std::string field;

    // An error makes this false as well, which is how walk and run come to a stop after one.
    bool more() const { return err.empty() && k < items.size(); }

    void put(std::string_view s) {
        if (pos + s.size() > max_line) {
            err = "line longer than " + std::to_string(max_line) + " characters";
            return;
        }
        // Columns skipped by a move are filled with blanks when text is put behind them, so a move
        // at the end of a line leaves no trailing blanks. Text already there is overwritten: XY
        // put at t3 over abcdef gives abXYef.
        if (cur.size() < pos + s.size()) cur.resize(pos + s.size(), ' ');
        cur.replace(pos, s.size(), s);
        pos += s.size();
    }

    bool newline() {
        lines.push_back(std::move(cur));
        // A moved-from string has no defined content, so it is cleared before the next line is
        // built in it.
        cur.clear();
        pos = 0;
        return true;
    }

    bool control(const Node& n) {
        if (!count()) return false;
        switch (n.op) {
            case Op::Lit:
                put(n.lit);
                return err.empty();
            case Op::Slash: return newline();
            case Op::SP: plus = true; break;
            case Op::SS: plus = false; break;
            // The result is not looked at: bn and bz, which position does not know, have no effect
            // on output.
            default: position(n); break;
        }
        // Moves change pos without going through put, so their length has to be checked here.
        if (pos > max_line) {
            err = "line longer than " + std::to_string(max_line) + " characters";
            return false;
        }
        return true;
    }

    bool mismatch(const Node& n, const FmtArg& a) {
        // Indexed by the kind of the item, so the order must match the kinds of FmtArg.
        static const char* kinds[] = {"an integer", "a real", "a double precision", "a logical", "a character"};
        err = std::string(kinds[a.kind]) + " item for " + desc(n);
        return false;
    }

    bool data(const Node& n) {
        idle = 0;
        const FmtArg& a = items[k++];
        const bool real = a.kind == FmtArg::R4 || a.kind == FmtArg::R8;
        // Widening a float to double is exact, so the digits written are those of the float
        // itself: 0.1 in single precision shows as 0.100000001 in f12.9.
        const double x = a.kind == FmtArg::R4 ? static_cast<double>(a.r4) : a.r8;
        Op op = n.op;
        // For other items g acts as i, l or a with the same width.
        if (op == Op::G && !real) op = a.kind == FmtArg::I ? Op::I : a.kind == FmtArg::L ? Op::L : Op::A;
        switch (op) {
            case Op::A:
                if (a.kind != FmtArg::S) return mismatch(n, a);
                if (n.w <= 0) {
                    // Texts are put directly and not through field. A narrow a keeps the leftmost
                    // characters and a wide one right-justifies by moving pos: a3 writes abcdef as
                    // abc, and a6 writes abc after three blanks.
                    put(a.s);
                } else if (a.s.size() >= static_cast<std::size_t>(n.w)) {
                    put(a.s.substr(0, static_cast<std::size_t>(n.w)));
                } else {
                    pos += static_cast<std::size_t>(n.w) - a.s.size();
                    put(a.s);
                }
                return err.empty();
            case Op::I:
                if (a.kind != FmtArg::I) return mismatch(n, a);
                // The e of a g descriptor is its exponent width and not a minimum of digits, so -1
                // is passed for it.
                out_i(field, a.i, n.w, n.op == Op::I ? n.e : -1, plus);
                break;
            case Op::L:
                if (a.kind != FmtArg::L) return mismatch(n, a);
                field.assign(static_cast<std::size_t>(n.w > 1 ? n.w - 1 : 0), ' ');
                field += a.l ? 'T' : 'F';
                break;
            case Op::F:
                if (!real) return mismatch(n, a);
                out_f(field, x, n.w, n.d, scale, plus);
                break;
            case Op::E:
            case Op::D:
                if (!real) return mismatch(n, a);
                if (!out_e(field, x, n.w, n.d, n.e, scale, op == Op::D ? 'D' : 'E', plus)) {
                    err = "scale factor " + std::to_string(scale) + " out of range for " + desc(n);
                    return false;
                }
                break;
            case Op::G:
                if (n.w == 0) {
                    err = "g0 is not supported for reals";
                    return false;
                }
                if (!out_g(field, x, n.w, n.d, n.e, scale, plus)) {
                    err = "scale factor " + std::to_string(scale) + " out of range for " + desc(n);
                    return false;
                }
                break;
            default: break;
        }
        put(field);
        return err.empty();
    }
};

// ------------------------------------------------------------ reading

struct Reader : Cursor {
    // The input handler of walk and run; it works on a single line, which must outlive it. bz
    // tells whether blanks inside a number count as zeros.
    std::string_view line;
    std::span<const FmtTarget> targets;
    std::size_t k = 0;
    bool bz = false;

    bool more() const { return err.empty() && k < targets.size(); }

    // A slash, or items left over after the whole format, would need a second line, so both end in
    // this error.
    bool newline() {
        err = "the format reads past the end of the line";
        return false;
    }

    bool control(const Node& n) {
        if (!count()) return false;
        switch (n.op) {
            case Op::Lit: err = "text in an input format"; return false;
            case Op::Slash: return newline();
            case Op::BN: bz = false; break;
            case Op::BZ: bz = true; break;
            default: position(n); break;
        }
        return true;
    }

    // The next w columns of the line; columns past its end are blanks.
    std::string_view take(int w) {
        // pos moves on by the full width even past the end of the line, and f may be shorter than
        // w; the callers treat the missing columns as blanks.
        std::string_view f;
        if (pos < line.size()) f = line.substr(pos, static_cast<std::size_t>(w));
        pos += static_cast<std::size_t>(w);
        return f;
    }

    // The field without blanks (bz: embedded and trailing blanks are zeros).
    std::string squeeze(std::string_view f, int w) const {
        // Leading blanks are dropped in both modes. "1 2" gives 12, or 102 under bz; under bz a
        // field of width 4 cut short by the line's end after 12 gives 1200. A blank field gives an
        // empty text.
        std::string s;
        std::size_t i = 0;
        while (i < f.size() && (f[i] == ' ' || f[i] == '\t')) ++i;
        for (; i < f.size(); ++i) {
            if (f[i] == ' ' || f[i] == '\t') {
                if (bz) s.push_back('0');
            } else {
                s.push_back(f[i]);
            }
        }
        if (bz && !s.empty() && f.size() < static_cast<std::size_t>(w)) s.append(static_cast<std::size_t>(w) - f.size(), '0');
        return s;
    }

    bool bad(const Node& n, std::string_view f) {
        err = "cannot read \"" + std::string(f) + "\" with " + desc(n);
        return false;
    }

    bool data(const Node& n) {
        idle = 0;
        const FmtTarget& t = targets[k++];
        Op op = n.op;
        const bool real = t.kind == FmtTarget::R4 || t.kind == FmtTarget::R8;
        if (op == Op::G && !real) op = t.kind == FmtTarget::I ? Op::I : t.kind == FmtTarget::L ? Op::L : Op::A;
        // Indexed by the kind of the target, so the order must match the kinds of FmtTarget.
        static const char* kinds[] = {"an integer", "a real", "a double precision", "a logical", "a character"};
        const std::string wrong = std::string(kinds[t.kind]) + " target for " + desc(n);
        switch (op) {
            case Op::A: {
                if (t.kind != FmtTarget::S) return err = wrong, false;
                const int len = t.len > 0 ? t.len : 0;
                const int w = n.w <= 0 ? len : n.w;
                std::string_view f = take(w);
                std::string v(f);
                v.resize(static_cast<std::size_t>(w), ' ');
                // The target receives exactly len characters. A wider field gives its rightmost
                // ones, so abcdef read with a6 into 4 characters is cdef; a narrower one is padded
                // on the right.
                if (w >= len) {
                    v.erase(0, static_cast<std::size_t>(w - len));
                } else {
                    v.resize(static_cast<std::size_t>(len), ' ');
                }
                *static_cast<std::string*>(t.p) = std::move(v);
                return true;
            }
            case Op::I: {
                if (t.kind != FmtTarget::I) return err = wrong, false;
                std::string_view f = take(n.w);
                const std::string s = squeeze(f, n.w);
                int v = 0;
                // A blank field reads as 0. On a bad text the target keeps its old value.
                if (!s.empty() && !read_int_text(s, &v)) return bad(n, f);
                *static_cast<int*>(t.p) = v;
                return true;
            }
            case Op::L: {
                if (t.kind != FmtTarget::L) return err = wrong, false;
                std::string_view f = take(n.w);
                std::size_t i = 0;
                while (i < f.size() && (f[i] == ' ' || f[i] == '\t')) ++i;
                // Just the first letter after an optional point counts, so .true. and T read
                // alike. Unlike a number, a blank logical field is an error.
                if (i < f.size() && f[i] == '.') ++i;
                if (i >= f.size()) return bad(n, f);
                const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
                if (c != 't' && c != 'f') return bad(n, f);
                *static_cast<bool*>(t.p) = c == 't';
                return true;
            }
            default: {  // F, E, D, G
                if (!real) return err = wrong, false;
                std::string_view f = take(n.w);
                const std::string s = squeeze(f, n.w);
                double v = 0;
                // An empty field, or one made of at most two signs and points, reads as 0 without
                // going through read_real_text, which refuses a text without digits.
                bool only_marks = s.size() <= 2;
                for (char c : s)
                    if (c != '+' && c != '-' && c != '.') only_marks = false;
                if (!only_marks && !read_real_text(s, t.kind == FmtTarget::R8, &v, n.d < 0 ? 0 : n.d, scale))
                    return bad(n, f);
                if (t.kind == FmtTarget::R8)
                    *static_cast<double*>(t.p) = v;
                else
                    *static_cast<float*>(t.p) = static_cast<float>(v);
                return true;
            }
        }
    }
};

// The data edit descriptors of kids, each with its repeat count times
// times (at most max_count), in the order they stand in the text.
void list_values(std::string_view text, const std::vector<Node>& kids, int times, std::vector<FmtValueDescriptor>& out) {
    for (const Node& n : kids) {
        // Repeats multiply through the nesting: 2(i5,3f8.2) gives i a count of 2 and f a count of
        // 6. Both factors are at most max_count, so the product fits a long long before it is cut
        // back.
        const int t = static_cast<int>(std::min<long long>(1LL * times * n.rep, max_count));
        if (n.op == Op::Group) {
            list_values(text, n.kids, t, out);
        } else if (is_data(n.op)) {
            std::size_t end = n.end;
            while (end > n.at && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
            out.push_back({Parser::op_letter(n.op), n.w, n.op == Op::I ? -1 : n.d, t, n.at, end - n.at});
        }
    }
}

}  // namespace

// ------------------------------------------------------------ the API

bool fmt_value_descriptors(std::string_view format, std::vector<FmtValueDescriptor>* out) {
    // Cleared before parsing, so a faulty format leaves an empty list and not the former one.
    out->clear();
    Format f;
    std::string why;
    if (!parse(format, f, why)) return false;
    list_values(format, f.top.kids, 1, *out);
    return true;
}

// Parses directly instead of through the cache, because parsed stops the run on a faulty format
// while this returns the reason.
bool fmt_check(std::string_view format, std::string* why) {
    Format f;
    std::string w;
    if (parse(format, f, w)) return true;
    if (why) *why = w;
    return false;
}

FmtArg fmt_item_value(std::string_view format, float x) {
    std::string t;
    for (char c : format)
        if (c != ' ') t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A format that starts with an i descriptor needs an integer item, or the write would fail as
    // a mismatch; other formats get the float unchanged.
    if (!(t.size() >= 4 && t.front() == '(' && t.back() == ')' && t[1] == 'i')) return x;
    // llround has no defined result outside the range of long long, so values from 1e15 on are
    // replaced by a fixed large one. NaN fails the comparison and takes the same way.
    return std::fabs(x) < 1e15f ? std::llround(x) : 1000000000000000LL;
}

// Checks a single descriptor given without parentheses, as strictly as needed for a number to have
// a chance to fit. why may be null.
bool fmt_value_item(std::string_view item, int max_width, std::string* why) {
    auto no = [&](const std::string& w) {
        if (why) *why = w;
        return false;
    };
    Format f;
    std::string w;
    if (!parse("(" + std::string(item) + ")", f, w)) return no(w);
    const auto& kids = f.top.kids;
    // A repeat count or a scale factor in front is refused here: 2f8.2 has rep 2, and 1pe10.3 is
    // two items.
    if (kids.size() != 1 || kids[0].rep != 1) return no("not one edit descriptor");
    const Node& n = kids[0];
    if (n.op != Op::F && n.op != Op::E && n.op != Op::G && n.op != Op::I) return no("not an F, E, G or I item");
    if (n.w < 1 || n.w > max_width) return no("width not between 1 and " + std::to_string(max_width));
    switch (n.op) {
        case Op::I:  // the parser keeps the minimum digits within the width
            break;
        case Op::F:
            if (n.d >= n.w) return no("decimals not below the width");
            if (n.d == 0 && n.w < 2) return no("too narrow for a digit and the point");
            break;
        default:  // E, G: ".", the decimals, "E", the sign and the exponent digits
            if (n.d < 1) return no("no decimals");
            // The 3 stands for the point, the letter and the sign of the exponent. With 4 decimals
            // and the usual 2 exponent digits the least width is 9, which leaves no column for a
            // minus sign.
            if (n.w < n.d + 3 + (n.e > 0 ? n.e : 2)) return no("too narrow for its decimals and exponent");
            break;
    }
    return true;
}

std::vector<std::string> fmt_lines(std::string_view format, std::span<const FmtArg> items) {
    const Format& f = parsed(format);
    Writer h;
    h.items = items;
    run(f, h);
    if (!h.err.empty()) format_fault(format, h.err);
    // The line in progress is added last, so the result holds at least one line, and a format that
    // ends in a slash gives an empty line at its end.
    h.lines.push_back(std::move(h.cur));
    // lines is a member and not a local variable, so without the move it would be copied.
    return std::move(h.lines);
}

std::vector<std::string> fmt_lines(std::string_view format, std::initializer_list<FmtArg> items) {
    return fmt_lines(format, std::span<const FmtArg>(items.begin(), items.size()));
}

std::string fmt_string(std::string_view format, std::initializer_list<FmtArg> items) {
    std::vector<std::string> lines = fmt_lines(format, items);
    // A slash in the format, or more items than it takes in one pass, leads here and stops the
    // run.
    if (lines.size() != 1) format_fault(format, "more than one line written into a character variable");
    return std::move(lines[0]);
}

void fmt_write(int unit, std::string_view format, std::span<const FmtArg> items) {
    // The lines are complete before the first is written, so a format fault leaves no half of the
    // output in the log.
    for (const std::string& l : fmt_lines(format, items)) text_write(unit, l);
}

void fmt_write(int unit, std::string_view format, std::initializer_list<FmtArg> items) {
    fmt_write(unit, format, std::span<const FmtArg>(items.begin(), items.size()));
}

std::string fmt_message(int unit, std::string_view format, std::initializer_list<FmtArg> items) {
    std::string message;
    for (const std::string& l : fmt_lines(format, items)) {
        text_write(unit, l);
        // The message is the first line that is not blank, so a format that opens with a slash
        // still gives its text. The other lines go to the unit alone.
        if (message.empty()) message = trim_blanks(l);
    }
    return message;
}

void fmt_stop(int unit, std::string_view format, std::initializer_list<FmtArg> items, std::string_view text) {
    const std::string message = fmt_message(unit, format, items);
    // The unit is flushed before the stop, so that the log holds the message by then.
    text_flush(unit);
    stop(message, text);
}

bool fmt_read(std::string_view format, std::string_view line, std::initializer_list<FmtTarget> targets,
              std::string* why) {
    return fmt_read(format, line, std::span<const FmtTarget>(targets.begin(), targets.size()), why);
}

bool fmt_read(std::string_view format, std::string_view line, std::span<const FmtTarget> targets,
              std::string* why) {
    // A faulty format stops the run here, whereas a line that cannot be read returns false with
    // the reason. Targets filled before the fault keep their new values.
    const Format& f = parsed(format);
    Reader h;
    h.line = line;
    h.targets = targets;
    run(f, h);
    if (h.err.empty()) return true;
    if (why) *why = h.err;
    return false;
}

bool read_int_text(std::string_view t, int* out) {
    std::size_t p = 0;
    bool neg = false;
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) neg = t[p++] == '-';
    if (p >= t.size()) return false;
    std::int64_t v = 0;
    for (; p < t.size(); ++p) {
        if (t[p] < '0' || t[p] > '9') return false;
        v = v * 10 + (t[p] - '0');
        // One more than the largest int is let through until the sign is known, because
        // -2147483648 is a valid int; the test after the sign refuses the positive one. The early
        // limit also keeps v from overflowing.
        if (v > 2147483648LL) return false;
    }
    if (neg) v = -v;
    if (v > 2147483647LL) return false;
    *out = static_cast<int>(v);
    return true;
}

// Collects the digits without the point, works out one decimal exponent for them and lets
// from_chars do the rounding in a single step. Blanks are not accepted, and out is written on
// success alone.
bool read_real_text(std::string_view t, bool r8, double* out, int implied, int scale) {
    std::size_t p = 0;
    const std::size_t n = t.size();
    bool neg = false;
    if (p < n && (t[p] == '+' || t[p] == '-')) neg = t[p++] == '-';
    std::string digs;
    long frac = 0;
    bool point = false, any = false;
    while (p < n) {
        const char c = t[p];
        if (c >= '0' && c <= '9') {
            any = true;
            // Leading zeros are left out but still counted in frac: 0.05 gives the digits 5 with
            // frac 2, so 5e-2. Digits that stay empty therefore mean the value zero.
            if (!digs.empty() || c != '0') digs.push_back(c);
            if (point) ++frac;
            ++p;
        } else if (c == '.' && !point) {
            point = true;
            ++p;
        } else {
            break;
        }
    }
    if (!any) return false;
    long ex = 0;
    bool has_exp = false;
    if (p < n) {
        // The letter may be missing when a sign is there: 1.5+3 is 1500. This also reads back the
        // three-digit exponents that out_e writes without a letter.
        const char c = t[p];
        if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
            ++p;
        } else if (c != '+' && c != '-') {
            return false;
        }
        has_exp = true;
        bool eneg = false;
        if (p < n && (t[p] == '+' || t[p] == '-')) eneg = t[p++] == '-';
        if (p >= n) return false;
        for (; p < n; ++p) {
            if (t[p] < '0' || t[p] > '9') return false;
            // The exponent stops growing here, so a long row of digits cannot overflow; such a
            // value is far out of range already.
            if (ex < 100000000) ex = ex * 10 + (t[p] - '0');
        }
        if (eneg) ex = -ex;
    }
    if (digs.empty()) {
        *out = neg ? -0.0 : 0.0;
        return true;
    }
    // The implied decimals count when no point was written, and the scale factor when no exponent
    // was. 12345 with implied 2 is 123.45; 1.5 under scale factor 2 is 15e-3, so 0.015.
    const long e10 = ex - frac - (point ? 0 : implied) - (has_exp ? 0 : scale);
    std::string buf = digs;
    buf += 'e';
    buf += std::to_string(e10);
    double v = 0;
    std::errc ec;
    if (r8) {
        ec = std::from_chars(buf.data(), buf.data() + buf.size(), v).ec;
    } else {
        // Read as a float from the start: going through double and then narrowing would round
        // twice and could differ in the last bit.
        float f = 0;
        ec = std::from_chars(buf.data(), buf.data() + buf.size(), f).ec;
        v = f;
    }
    if (ec == std::errc::result_out_of_range) {
        // from_chars gives the same code for values too large and too small. The number of digits
        // plus the exponent tells them apart: 1e400 gives 401 and is refused, while 1e-400 gives
        // -399 and reads as 0.
        if (static_cast<long>(digs.size()) + e10 > 0) return false;  // overflow
        v = 0;
    } else if (ec != std::errc()) {
        return false;
    }
    *out = neg ? -v : v;
    return true;
}

}  // namespace rt
