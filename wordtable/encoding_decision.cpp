// The claims of a table's encoding in their order, the census of its texts
// against them, and the sentences of `words info` and `words check`.
#include "encoding_decision.h"

#include "code_page_file.h"
#include "language_driver.h"
#include "quoted.h"
#include "text.h"

#include <algorithm>

namespace wordtable {
namespace {

// Weighs what is claimed about a table's encoding against what its texts hold. The claims come
// from the option, the .cpg file and the language-driver byte, and the first usable one decides;
// the texts decide only when there is none. A TextCensus is built from the claims, fed each text
// and, where counted in parts, merged. The finished census then goes, with the same claims, to
// decide_table_encoding, encoding_problems and doubts_of_decision, which read its counts and never
// change them.
std::string texts_count(int64_t count) { return std::to_string(count) + (count == 1 ? " text" : " texts"); }

std::string is_or_are(int64_t count) { return count == 1 ? " is" : " are"; }

}  // namespace

// Fields are counted from 0 in the code and from 1 in the sentence: field 0 is shown as "field 1".
std::string describe(const TextPlace &place) {
    return "record " + std::to_string(place.record) + ", field " + std::to_string(place.field + 1);
}

namespace {

// The encodings `claims` name, strongest first, each once.
struct Claim {
    EncodingSource source;
    std::string encoding;
};

// The order of the pushes is the order of precedence, since claimed_encoding takes the front. A
// .cpg line or driver byte that names nothing known is left out, so the next source moves up. Two
// sources may name the same encoding; both stay, as each is judged in its own sentence.
std::vector<Claim> claims_of(const EncodingClaims &claims) {
    std::vector<Claim> named;
    if (claims.option) named.push_back({EncodingSource::option, text::canonical_encoding(*claims.option)});
    if (claims.cpg)
        if (auto cpg = cpg_encoding(*claims.cpg)) named.push_back({EncodingSource::cpg, *cpg});
    if (auto driver = language_driver_encoding(claims.language_driver))
        named.push_back({EncodingSource::language_driver, *driver});
    return named;
}

TableEncoding from_claim(const Claim &claim, const EncodingClaims &claims) {
    TableEncoding encoding;
    encoding.name = claim.encoding;
    encoding.source = claim.source;
    // The byte and the file name are filled in only for the source that decided, which is the one
    // describe() prints them for.
    if (claim.source == EncodingSource::language_driver) encoding.language_driver = claims.language_driver;
    if (claim.source == EncodingSource::cpg) encoding.cpg_name = claims.cpg_name;
    return encoding;
}

// How a claim is named in a sentence: "--encoding cp1252", "data.cpg
// (cp1252)", "the language-driver byte 0x02 (cp850)".
std::string claim_said(const Claim &claim, const EncodingClaims &claims) {
    switch (claim.source) {
    case EncodingSource::option: return "--encoding " + claim.encoding;
    case EncodingSource::cpg: return (claims.cpg_name.empty() ? ".cpg file" : claims.cpg_name) + " (" + claim.encoding + ")";
    default: return "the language-driver byte " + hex_byte(claims.language_driver) + " (" + claim.encoding + ")";
    }
}

}  // namespace

// Sets up one converter for each distinct claimed encoding other than UTF-8, which add() tests for
// every text that is not ASCII anyway. misfits and checks_ grow together, so index k means the
// same encoding in both; add() relies on that. An encoding no converter opens for gets no entry,
// and encoding_problems then finds no misfits for it.
TextCensus::TextCensus(const EncodingClaims &claims) {
    for (const Claim &claim : claims_of(claims)) {
        if (text::is_utf8_name(claim.encoding)) continue;
        const bool counted = std::any_of(misfits.begin(), misfits.end(),
                                         [&](const Misfit &m) { return text::same_encoding(m.encoding, claim.encoding); });
        if (counted) continue;
        if (auto check = text::Converter::open(text::utf8_name, claim.encoding)) {
            misfits.emplace_back().encoding = claim.encoding;
            checks_.push_back(std::move(*check));
        }
    }
}

// Returns whether the text is valid UTF-8, which ASCII is too. An ASCII text raises only `texts`,
// so not_ascii stays the sum of utf8_not_ascii and not_utf8.
bool TextCensus::add(std::string_view text, TextPlace place) {
    ++texts;
    if (text::is_ascii(text)) return true;
    ++not_ascii;
    const bool utf8 = text::is_utf8(text);
    if (utf8) {
        ++utf8_not_ascii;
        if (!first_utf8_not_ascii) first_utf8_not_ascii = place;
    } else {
        ++not_utf8;
        if (!first_not_utf8) first_not_utf8 = place;
    }
    for (size_t k = 0; k < checks_.size(); ++k) {
        if (checks_[k].converts(text)) continue;
        ++misfits[k].count;
        // Set together with the first count, so a count above zero means there is a place;
        // encoding_problems dereferences it on that ground.
        if (!misfits[k].first) misfits[k].first = place;
    }
    return utf8;
}

// `later` must cover records after this census's, because a first place already held is kept: 2
// misfits from record 4 and 3 from record 90 give 5, the first at record 4. Both must be built
// from the same claims, as misfits are paired by index.
void TextCensus::merge(const TextCensus &later) {
    texts += later.texts;
    not_ascii += later.not_ascii;
    utf8_not_ascii += later.utf8_not_ascii;
    not_utf8 += later.not_utf8;
    if (!first_not_utf8) first_not_utf8 = later.first_not_utf8;
    if (!first_utf8_not_ascii) first_utf8_not_ascii = later.first_utf8_not_ascii;
    for (size_t k = 0; k < misfits.size(); ++k) {
        misfits[k].count += later.misfits[k].count;
        if (!misfits[k].first) misfits[k].first = later.misfits[k].first;
    }
}

std::optional<TableEncoding> claimed_encoding(const EncodingClaims &claims) {
    const std::vector<Claim> named = claims_of(claims);
    if (named.empty()) return std::nullopt;
    return from_claim(named.front(), claims);
}

// A claim wins even when the census contradicts it; the contradiction is left to
// encoding_problems.
TableEncoding decide_table_encoding(const EncodingClaims &claims, const TextCensus &census) {
    if (auto claimed = claimed_encoding(claims)) return *claimed;
    TableEncoding encoding;
    // Also true for a table with no texts or only ASCII ones, which is therefore called UTF-8.
    if (census.not_utf8 == 0) {
        encoding.name = text::utf8_name;
        encoding.source = EncodingSource::texts;
    } else {
        encoding.not_utf8 = census.not_utf8;
    }
    return encoding;
}

std::string describe(const TableEncoding &encoding) {
    switch (encoding.source) {
    case EncodingSource::option: return encoding.name + " (--encoding)";
    case EncodingSource::cpg: return encoding.name + " (" + (encoding.cpg_name.empty() ? ".cpg file" : encoding.cpg_name) + ")";
    case EncodingSource::language_driver:
        return encoding.name + " (language-driver byte " + hex_byte(encoding.language_driver) + ")";
    case EncodingSource::texts: return encoding.name + " (every text is UTF-8)";
    case EncodingSource::unknown: break;
    }
    // With 3 such texts this reads "unknown: 3 texts are not UTF-8; name it with --encoding".
    return "unknown: " + texts_count(encoding.not_utf8) + is_or_are(encoding.not_utf8) + " not UTF-8; name it with --encoding";
}

// Collects the problems in a fixed order: names nobody knows, each claim against the texts, the
// claims against each other, then mixed texts. Later steps keep quiet about what an earlier one
// has said. An empty result means nothing was found to report.
std::vector<EncodingProblem> encoding_problems(const EncodingClaims &claims, const TextCensus &census) {
    using Kind = EncodingProblem::Kind;
    std::vector<EncodingProblem> problems;
    if (claims.cpg && !cpg_encoding(*claims.cpg)) {
        const std::string_view cpg = *claims.cpg;
        const std::string_view line = text::trim_spaces(cpg.substr(0, cpg.find_first_of("\r\n")));
        problems.push_back({Kind::cpg_unknown, (claims.cpg_name.empty() ? ".cpg file" : claims.cpg_name) + " names \"" +
                                                   text::printable(line) + "\", no encoding known here"});
    }
    // A byte of 0 counts as no claim and is not reported.
    if (claims.language_driver != 0 && !language_driver_encoding(claims.language_driver))
        problems.push_back({Kind::driver_unknown,
                            "the language-driver byte " + hex_byte(claims.language_driver) + " names no encoding known here"});
    const std::vector<Claim> named = claims_of(claims);
    bool driver_doubted = false;  // the texts contradict the byte: said already
    for (const Claim &claim : named) {
        const std::string said = claim_said(claim, claims);
        const size_t before = problems.size();
        // Called after a claim has been judged: if the list grew since `before` and the claim is
        // the driver byte's, the byte is marked as doubted.
        const auto doubted = [&] { driver_doubted |= claim.source == EncodingSource::language_driver && problems.size() > before; };
        if (text::is_utf8_name(claim.encoding)) {
            if (census.not_utf8 > 0)
                problems.push_back({Kind::texts_not_utf8, said + ", but " + texts_count(census.not_utf8) +
                                                              is_or_are(census.not_utf8) + " not UTF-8 (the first: " +
                                                              describe(*census.first_not_utf8) + ")"});
            doubted();
            continue;
        }
        // Compared by same_encoding, since claims for one encoding share the entry made for the
        // first of them.
        const auto misfit = std::find_if(census.misfits.begin(), census.misfits.end(),
                                         [&](const TextCensus::Misfit &m) { return text::same_encoding(m.encoding, claim.encoding); });
        if (misfit != census.misfits.end() && misfit->count > 0) {
            problems.push_back({Kind::texts_not_in_encoding, said + ", but " + texts_count(misfit->count) +
                                                                 is_or_are(misfit->count) + " not " + claim.encoding +
                                                                 " (the first: " + describe(*misfit->first) + ")"});
        } else if (census.not_ascii > 0 && census.not_utf8 == 0) {
            // Fitting the claimed encoding proves little, as many single-byte encodings accept
            // UTF-8 bytes: "é" is C3 A9 in UTF-8, which cp1252 reads as "Ã©". Hence the warning
            // when each non-ASCII text is valid UTF-8.
            problems.push_back({Kind::texts_look_utf8, said + ", but every text that is not ASCII is UTF-8 (" +
                                                           texts_count(census.utf8_not_ascii) + "): the table looks like UTF-8"});
        }
        doubted();
    }
    const auto cpg = std::find_if(named.begin(), named.end(), [](const Claim &c) { return c.source == EncodingSource::cpg; });
    const auto driver =
        std::find_if(named.begin(), named.end(), [](const Claim &c) { return c.source == EncodingSource::language_driver; });
    // ASCII texts alone give no reason to report the difference, and a byte the texts already
    // contradict has had its sentence; the loop above must therefore have finished.
    if (cpg != named.end() && driver != named.end() && !text::same_encoding(cpg->encoding, driver->encoding) &&
        census.not_ascii > 0 && !driver_doubted)
        problems.push_back({Kind::claims_differ, claim_said(*cpg, claims) + " and " + claim_said(*driver, claims) +
                                                     " name different encodings: tools that read only the byte read "
                                                     "the texts that are not ASCII otherwise"});
    // With a UTF-8 claim, the texts that are not UTF-8 were reported in the loop, so the mixture
    // is not reported again.
    const bool utf8_claimed = std::any_of(named.begin(), named.end(), [](const Claim &c) { return text::is_utf8_name(c.encoding); });
    if (!utf8_claimed && census.utf8_not_ascii > 0 && census.not_utf8 > 0)
        problems.push_back({Kind::mixed, "the texts mix encodings: " + texts_count(census.utf8_not_ascii) + is_or_are(census.utf8_not_ascii) +
                                             " UTF-8 (the first: " + describe(*census.first_utf8_not_ascii) + ") and " +
                                             texts_count(census.not_utf8) + is_or_are(census.not_utf8) + " not (the first: " +
                                             describe(*census.first_not_utf8) + ")"});
    return problems;
}

// Runs encoding_problems again with only the claim that decided, so that losing claims add
// nothing, and keeps just the sentences saying the table looks like UTF-8. An encoding given by
// the option, taken from the texts or left unknown raises no doubt here.
std::vector<std::string> doubts_of_decision(const EncodingClaims &claims, const TableEncoding &decided, const TextCensus &census) {
    EncodingClaims alone;
    if (decided.source == EncodingSource::cpg) {
        alone.cpg = claims.cpg;
        alone.cpg_name = claims.cpg_name;
    } else if (decided.source == EncodingSource::language_driver) {
        alone.language_driver = claims.language_driver;
    } else {
        return {};
    }
    std::vector<std::string> doubts;
    for (const EncodingProblem &p : encoding_problems(alone, census))
        if (p.kind == EncodingProblem::Kind::texts_look_utf8) doubts.push_back(p.sentence);
    return doubts;
}

}  // namespace wordtable
