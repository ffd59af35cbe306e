// SPDX-License-Identifier: MIT
#include "localization/LangTableDecoder.h"

#include <array>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/util/ReplaceAll.h"

namespace gorlanth {

namespace {

// None of the markers contains a comma, a quote or a line feed, so they pass through the splitting
// into rows and cells unchanged until Unmark reverses them.
constexpr std::string_view kQuotesMarker = "[quotes]";
constexpr std::string_view kCommaMarker = "[comma]";
constexpr std::string_view kNewlineMarker = "[newline]";

// Polynomial fingerprints modulo 2^61 - 1 let two stretches of text be compared in constant time before
// their characters are; equal fingerprints are always confirmed character by character.
__extension__ using Uint128 = unsigned __int128;
constexpr std::uint64_t kModulus = (std::uint64_t{1} << 61) - 1;
// Reduced by the modulus because MulMod counts on factors below 2^61.
constexpr std::uint64_t kBase = 0x1d3f'5a7b'9c1e'2f43 % kModulus;

// One subtraction is enough: for any 64-bit value the sum is at most kModulus + 7. The result is
// below kModulus, and kModulus itself gives 0.
std::uint64_t Reduce(std::uint64_t value) {
    value = (value & kModulus) + (value >> 61);
    return value >= kModulus ? value - kModulus : value;
}

// Both factors must be below 2^61, so that the two 61-bit halves of the product add up without
// overflowing 64 bits. Adding them is valid because 2^61 leaves remainder 1: for 2^60 times 4 the
// low half is 0 and the high half 2, and the result is 2.
std::uint64_t MulMod(std::uint64_t a, std::uint64_t b) {
    const Uint128 product = static_cast<Uint128>(a) * b;
    return Reduce((static_cast<std::uint64_t>(product) & kModulus) +
                  static_cast<std::uint64_t>(product >> 61));
}

struct Fingerprint {
    std::size_t length = 0;
    std::uint64_t hash = 0;
    std::uint64_t power = 1;  // kBase to the power `length`

    static Fingerprint Of(std::string_view text) {
        Fingerprint f;
        for (const char c : text) {
            // Each byte counts as its value plus one, so a zero byte also changes the hash. "ab"
            // gives 98 * kBase + 99.
            f.hash = Reduce(MulMod(f.hash, kBase) + static_cast<unsigned char>(c) + 1);
            f.power = MulMod(f.power, kBase);
        }
        f.length = text.size();
        return f;
    }

    /// The fingerprint of this text followed by `next`.
    Fingerprint Then(const Fingerprint& next) const {
        // Shifts this hash by the length of `next` and adds the other, which gives the same result
        // as Of on the joined text without reading a character again. JoinAround depends on this
        // to keep joins cheap.
        return {length + next.length, Reduce(MulMod(hash, next.power) + next.hash),
                MulMod(power, next.power)};
    }

    bool operator==(const Fingerprint& other) const = default;
};

struct FingerprintHash {
    std::size_t operator()(const Fingerprint& f) const {
        return static_cast<std::size_t>(f.hash ^ (f.length * 0x9e37'79b9'7f4a'7c15ull));
    }
};

std::string ProtectedForm(std::string_view span) {
    std::string out;
    out.reserve(span.size());
    for (const char c : span) {
        if (c == '"') continue;
        if (c == ',') {
            out.append(kCommaMarker);
        } else if (c == '\n') {
            out.append(kNewlineMarker);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

/// Step 3 of the decoding. Replacing a quoted span "X" everywhere it occurs, one span after another, is
/// quadratic when done on the whole text. Instead the text is kept as its stretches between quotes: an
/// occurrence of "X" is exactly a stretch equal to X with a quote on each side, so each replacement finds its
/// occurrences through an index of stretches by content and joins each with its neighbours.
class QuotedSpanProtector {
  public:
    explicit QuotedSpanProtector(std::string_view text) : text_(text) {}

    // Runs once per object, since Split appends to the members. The matches are collected before
    // the first replacement because the joins change the stretches; their views point into text_
    // and so stay valid while pieces_ grows.
    std::string Run() {
        Split();
        // The matches of `"[\s\S]+?"` pair the quotes in order: the first with the second, the third with the
        // fourth. With no two quotes adjacent (doubled ones became markers) each holds one stretch.
        std::vector<std::pair<std::string_view, Fingerprint>> matches;
        // The bound leaves out a last quote without a partner: a"b has two stretches and no match,
        // while a"b"c"d"e yields b and d.
        for (std::size_t i = 1; i + 1 < stretches_.size(); i += 2) {
            matches.emplace_back(pieces_[stretches_[i].head].text, stretches_[i].fingerprint);
        }
        // A span that occurs twice among the matches is replaced everywhere in its first round;
        // the second round then finds no occurrence and returns.
        for (int round = 0; round < static_cast<int>(matches.size()); ++round) {
            ReplaceEverywhere(round, matches[round].first, matches[round].second);
        }
        return Join();
    }

  private:
    // A run of characters inside a stretch, viewing either text_ or a string in forms_. Pieces are
    // linked by index rather than by pointer because pieces_ grows during the joins.
    struct Piece {
        std::string_view text;
        int next = -1;
    };

    struct Stretch {
        Fingerprint fingerprint;
        int head = -1;  // first and last piece of its text
        int tail = -1;
        int prev = -1;  // neighbouring stretches, one quote away
        int next = -1;
        unsigned version = 0;
        int round = -1;  // round in which it was found as an occurrence
        bool taken = false;
        bool alive = true;

        bool Interior() const { return prev >= 0 && next >= 0; }
    };

    // Records the version a stretch had when it was indexed. Entries are not removed when a
    // stretch changes or is absorbed; ReplaceEverywhere drops them once the version differs or the
    // stretch is no longer alive.
    struct IndexEntry {
        int stretch;
        unsigned version;
    };

    void Split() {
        std::size_t start = 0;
        while (true) {
            const std::size_t quote = text_.find('"', start);
            const std::size_t end = quote == std::string_view::npos ? text_.size() : quote;
            const int id = static_cast<int>(stretches_.size());
            pieces_.push_back({text_.substr(start, end - start)});
            Stretch s;
            s.fingerprint = Fingerprint::Of(pieces_.back().text);
            s.head = s.tail = id;
            s.prev = id - 1;
            stretches_.push_back(s);
            if (id > 0) stretches_[id - 1].next = id;
            if (quote == std::string_view::npos) break;
            start = quote + 1;
        }
        // The first and last stretch have a quote on one side at most, so they can never be an
        // occurrence and stay out of the index. This has to wait until all the neighbours are
        // linked.
        for (int id = 0; id < static_cast<int>(stretches_.size()); ++id) {
            if (stretches_[id].Interior()) AddToIndex(id);
        }
    }

    void AddToIndex(int id) { index_[stretches_[id].fingerprint].push_back({id, stretches_[id].version}); }

    // Confirms a fingerprint match by comparing piece by piece, since a joined stretch is not
    // contiguous in memory. The offset cannot pass the end of `text`, because a part longer than
    // what remains compares unequal.
    bool HasText(const Stretch& s, std::string_view text) const {
        if (s.fingerprint.length != text.size()) return false;
        std::size_t offset = 0;
        for (int p = s.head; p >= 0; p = pieces_[p].next) {
            const std::string_view part = pieces_[p].text;
            if (text.substr(offset, part.size()) != part) return false;
            offset += part.size();
            if (p == s.tail) break;
        }
        return offset == text.size();
    }

    /// Replaces every occurrence of `"span"` in the current text, left to right without overlaps.
    void ReplaceEverywhere(int round, std::string_view span, const Fingerprint& fingerprint) {
        const auto found = index_.find(fingerprint);
        if (found == index_.end()) return;
        std::vector<int> occurrences;
        std::vector<IndexEntry>& entries = found->second;
        std::size_t kept = 0;
        for (const IndexEntry& e : entries) {
            const Stretch& s = stretches_[e.stretch];
            if (!s.alive || s.version != e.version) continue;
            if (HasText(s, span)) {
                occurrences.push_back(e.stretch);  // every one of them is joined away below
            } else {
                entries[kept++] = e;
            }
        }
        entries.resize(kept);
        if (occurrences.empty()) return;

        // Marks all occurrences before any run is examined, so that a neighbour's round tells
        // whether it belongs to the same run. Round numbers are not reused, so old marks need no
        // clearing.
        for (const int id : occurrences) stretches_[id].round = round;
        // Two occurrences one quote apart overlap: of a run of them, the first, third, ... are replaced and
        // the others lose their quotes to their neighbours.
        for (const int id : occurrences) {
            // Walks each run from its leftmost member only, as the index order need not follow the
            // text. In x"a"a"a"y the first and third a are taken and the middle one is absorbed,
            // which gives xaaay.
            const int before = stretches_[id].prev;
            if (before >= 0 && stretches_[before].round == round) continue;
            bool take = true;
            for (int s = id; s >= 0 && stretches_[s].round == round; s = stretches_[s].next) {
                stretches_[s].taken = take;
                take = !take;
            }
        }

        // Stored in a deque because push_back there leaves existing strings in place; pieces keep
        // views into them until Join.
        forms_.push_back(ProtectedForm(span));
        const std::string_view form = forms_.back();
        const Fingerprint formFingerprint = Fingerprint::Of(form);
        for (const int id : occurrences) {
            if (stretches_[id].taken) JoinAround(id, form, formFingerprint);
        }
    }

    /// Removes the quotes on both sides of stretch `id`, whose text becomes `form`; its left neighbour
    /// absorbs it and the right neighbour.
    void JoinAround(int id, std::string_view form, const Fingerprint& formFingerprint) {
        // `id` must have neighbours on both sides. These references stay valid because only
        // pieces_ and index_ grow here. Each call retires two stretches, which bounds the total
        // number of joins by half the number of stretches.
        Stretch& middle = stretches_[id];
        Stretch& left = stretches_[middle.prev];
        Stretch& right = stretches_[middle.next];
        const int formPiece = static_cast<int>(pieces_.size());
        pieces_.push_back({form, right.head});
        pieces_[left.tail].next = formPiece;
        left.tail = right.tail;
        left.fingerprint = left.fingerprint.Then(formFingerprint).Then(right.fingerprint);
        left.next = right.next;
        if (right.next >= 0) stretches_[right.next].prev = middle.prev;
        middle.alive = false;
        right.alive = false;
        // Makes older index entries for the left stretch stale. It is indexed again under its new
        // fingerprint because the grown text may equal a span of a later round.
        ++left.version;
        if (left.Interior()) AddToIndex(middle.prev);
    }

    // Starting at stretch 0 is sound: it has no left neighbour, so no join can absorb it. Quotes
    // are not stored in pieces; one is written between each two surviving stretches, so those
    // removed by a join simply do not appear.
    std::string Join() const {
        std::size_t size = 0;
        for (int s = 0; s >= 0; s = stretches_[s].next) size += stretches_[s].fingerprint.length + 1;
        std::string out;
        out.reserve(size);
        for (int s = 0; s >= 0; s = stretches_[s].next) {
            if (s > 0) out.push_back('"');
            for (int p = stretches_[s].head; p >= 0; p = pieces_[p].next) {
                out.append(pieces_[p].text);
                if (p == stretches_[s].tail) break;
            }
        }
        return out;
    }

    std::string_view text_;
    std::vector<Piece> pieces_;
    std::vector<Stretch> stretches_;
    std::unordered_map<Fingerprint, std::vector<IndexEntry>, FingerprintHash> index_;
    std::deque<std::string> forms_;  // the protected forms that pieces point into
};

// UTF-8 encodings of the white space beyond ASCII. They are compared as whole sequences, so
// trimming valid UTF-8 does not cut a character in half.
constexpr std::array<std::string_view, 19> kWideWhiteSpace = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

bool IsAsciiWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Returns the byte length of the white space character at the start, or 0. The text must not be
// empty; TrimWhiteSpace checks that before each call.
std::size_t WhiteSpaceAtFront(std::string_view text) {
    if (IsAsciiWhiteSpace(text.front())) return 1;
    for (const std::string_view w : kWideWhiteSpace) {
        if (text.starts_with(w)) return w.size();
    }
    return 0;
}

std::size_t WhiteSpaceAtBack(std::string_view text) {
    if (IsAsciiWhiteSpace(text.back())) return 1;
    for (const std::string_view w : kWideWhiteSpace) {
        if (text.ends_with(w)) return w.size();
    }
    return 0;
}

// Keeps empty cells and returns at least one cell: "a,,b" gives three and "a," gives two, the last
// one empty. The cells view `line`.
std::vector<std::string_view> SplitCells(std::string_view line) {
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    for (std::size_t comma = line.find(','); comma != std::string_view::npos; comma = line.find(',', start)) {
        cells.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    cells.push_back(line.substr(start));
    return cells;
}

// Must run after trimming, so that a line break at the edge of a quoted cell survives: hi[newline]
// has no white space to trim and then becomes hi with a line feed.
std::string Unmark(std::string_view cell) {
    if (cell.find('[') == std::string_view::npos) return std::string(cell);
    return ReplaceAll(ReplaceAll(ReplaceAll(cell, kCommaMarker, ","), kNewlineMarker, "\n"), kQuotesMarker,
                      "\"");
}

std::string LinePrefix(int line) {
    return "Language table line " + std::to_string(line) + ": ";
}

}  // namespace

std::string ReplaceMarkers(std::string_view text) {
    return ReplaceAll(text, "[Newline]", "\n");
}

// Doubled quotes have to go before the spans are paired, or they would be taken for the ends of
// spans: "say ""hi""" becomes "say [quotes]hi[quotes]", a single span. "[Newline]" is expanded
// first, so inside quotes it is protected like a real line feed.
std::string ProtectLangTableText(std::string_view text) {
    const std::string quoted = ReplaceAll(ReplaceMarkers(text), "\"\"", kQuotesMarker);
    return QuotedSpanProtector(quoted).Run();
}

std::string_view TrimWhiteSpace(std::string_view text) {
    while (!text.empty()) {
        const std::size_t n = WhiteSpaceAtFront(text);
        if (n == 0) break;
        text.remove_prefix(n);
    }
    while (!text.empty()) {
        const std::size_t n = WhiteSpaceAtBack(text);
        if (n == 0) break;
        text.remove_suffix(n);
    }
    return text;
}

void DecodeLangTable(std::string_view text, LangTable& table) {
    const std::string prepared = ProtectLangTableText(text);
    std::vector<std::string_view> languages;
    // Pointers into the map stay valid as further languages are added, because std::map does not
    // move its elements. A language that an earlier file added is reused, so files merge.
    std::vector<LangTable::mapped_type*> columns;
    bool headerRead = false;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start <= prepared.size()) {
        std::size_t end = prepared.find('\n', start);
        if (end == std::string::npos) end = prepared.size();
        const std::string_view line = std::string_view(prepared).substr(start, end - start);
        start = end + 1;
        // Counted before empty lines are skipped, so the number in an error includes them.
        ++lineNumber;
        if (line.empty()) continue;

        const std::vector<std::string_view> cells = SplitCells(line);
        if (!headerRead) {
            headerRead = true;
            for (std::size_t i = 1; i < cells.size(); ++i) {
                const std::string_view language = TrimWhiteSpace(cells[i]);
                languages.push_back(language);
                columns.push_back(&table.try_emplace(std::string(language)).first->second);
            }
            continue;
        }

        // A carriage return left by CRLF line ends is removed by the trimming, so a row holding
        // nothing else has an empty key and is skipped.
        const std::string key = Unmark(TrimWhiteSpace(cells[0]));
        if (key.empty()) continue;
        // Cells beyond the header's columns are ignored. With the header Key,English,Russian the
        // row ok,OK adds its English text, then throws at i = 2, reporting 2 cells against 3.
        for (std::size_t i = 1; i <= columns.size(); ++i) {
            if (i >= cells.size()) {
                throw LangTableError(lineNumber, LinePrefix(lineNumber) + "row \"" + key + "\" has " +
                                                     std::to_string(cells.size()) +
                                                     " cells, the header has " +
                                                     std::to_string(columns.size() + 1));
            }
            if (!columns[i - 1]->try_emplace(key, Unmark(TrimWhiteSpace(cells[i]))).second) {
                throw LangTableError(lineNumber, LinePrefix(lineNumber) + "key \"" + key +
                                                     "\" already exists in language \"" +
                                                     std::string(languages[i - 1]) + "\"");
            }
        }
    }
}

}  // namespace gorlanth
