#include "pdf_join.h"

#include <QByteArrayView>
#include <algorithm>
#include <map>
#include <utility>

namespace vimbel {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

bool isNumber(QByteArrayView token) {
    return !token.isEmpty() &&
           std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The tokens of an object's text up to its stream or its end, each with
// where it stands. Strings are whole tokens, so that nothing written in
// them is ever taken for a reference.
struct Token {
    qsizetype from = 0;
    QByteArrayView text;
};

class Tokens {
  public:
    explicit Tokens(QByteArrayView text) : text_(text) {}

    // The next token, or an empty one at the end (or at a string that does
    // not end, which a parser then finds short).
    Token next() {
        skipSpaceAndComments();
        const qsizetype from = at_;
        if (at_ >= text_.size()) {
            return {from, {}};
        }
        const char c = text_[at_];
        if (c == '(') {
            skipLiteralString();
        } else if (c == '<' && at_ + 1 < text_.size() && text_[at_ + 1] == '<') {
            at_ += 2;
        } else if (c == '>' && at_ + 1 < text_.size() && text_[at_ + 1] == '>') {
            at_ += 2;
        } else if (c == '<') {
            const qsizetype end = text_.indexOf('>', at_);
            at_ = end < 0 ? text_.size() : end + 1;
        } else if (c == '[' || c == ']' || c == '{' || c == '}' || c == ')' || c == '>') {
            ++at_;
        } else {
            // A name (its slash and its characters) or a number or keyword.
            ++at_;
            while (at_ < text_.size() && !isSpace(text_[at_]) && !isDelimiter(text_[at_])) {
                ++at_;
            }
        }
        return {from, text_.sliced(from, at_ - from)};
    }

  private:
    void skipSpaceAndComments() {
        while (at_ < text_.size()) {
            if (isSpace(text_[at_])) {
                ++at_;
            } else if (text_[at_] == '%') {
                while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') {
                    ++at_;
                }
            } else {
                return;
            }
        }
    }

    void skipLiteralString() {
        int depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '\\') {
                ++at_;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return;
            }
        }
    }

    QByteArrayView text_;
    qsizetype at_ = 0;
};

// One object of a part: its number and its bytes from "N 0 obj" up to the
// next object or the cross-reference table.
struct PdfObject {
    int number = 0;
    QByteArrayView bytes;
    // Where its own text starts (after "N 0 obj") and where a stream, if
    // any, starts: references are read and renumbered between the two.
    qsizetype body = 0;
    qsizetype stream = 0;
};

struct PdfPart {
    std::map<int, PdfObject> objects;
    int root = 0;
    int info = 0;
    int pageTree = 0;
    std::vector<int> pages;
    QByteArrayView header;  // "%PDF-1.4" and what stands before the first object
};

std::optional<qint64> numberAt(QByteArrayView text) {
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok && n >= 0 ? std::optional<qint64>(n) : std::nullopt;
}

// More objects than any file of ours holds: a table or a reference beyond
// it is not of the plain form.
constexpr qint64 kMostObjects = 10'000'000;

// An object's number as written, or nothing for anything else.
std::optional<int> objectNumber(QByteArrayView text) {
    const std::optional<qint64> n = isNumber(text) ? numberAt(text) : std::nullopt;
    return n && *n <= kMostObjects ? std::optional<int>(int(*n)) : std::nullopt;
}

// The object a dictionary's key refers to ("/Root 2 0 R"), from its tokens.
std::optional<int> referenceAfter(const std::vector<Token>& tokens, QByteArrayView key) {
    for (std::size_t i = 0; i + 3 < tokens.size(); ++i) {
        if (tokens[i].text == key && tokens[i + 2].text == "0" && tokens[i + 3].text == "R") {
            return objectNumber(tokens[i + 1].text);
        }
    }
    return std::nullopt;
}

// The tokens of an object's text, up to "stream" or "endobj"; the stream's
// start is noted in the object.
std::vector<Token> tokensOf(PdfObject& object) {
    const QByteArrayView text = object.bytes.sliced(object.body);
    Tokens reader(text);
    std::vector<Token> tokens;
    object.stream = object.bytes.size();
    while (true) {
        const Token token = reader.next();
        if (token.text.isEmpty() || token.text == "endobj") {
            break;
        }
        if (token.text == "stream") {
            object.stream = object.body + token.from;
            break;
        }
        tokens.push_back({object.body + token.from, token.text});
    }
    return tokens;
}

bool hasType(const std::vector<Token>& tokens, QByteArrayView type) {
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].text == "/Type") {
            return tokens[i + 1].text == type;
        }
    }
    return false;
}

// The cross-reference table at the end of a part, its trailer and its
// objects; nothing for any other form.
std::optional<PdfPart> readPart(QByteArrayView pdf) {
    const qsizetype mark = pdf.lastIndexOf("startxref");
    if (mark < 0) {
        return std::nullopt;
    }
    Tokens tail(pdf.sliced(mark + 9));
    const std::optional<qint64> xref = numberAt(tail.next().text);
    if (!xref || *xref >= mark) {
        return std::nullopt;
    }
    Tokens table(pdf.sliced(*xref, mark - *xref));
    if (table.next().text != "xref" || table.next().text != "0") {
        return std::nullopt;
    }
    const std::optional<qint64> size = numberAt(table.next().text);
    if (!size || *size < 1 || *size > kMostObjects) {
        return std::nullopt;
    }
    std::vector<std::pair<qint64, int>> starts;  // offset, number
    for (qint64 n = 0; n < *size; ++n) {
        const std::optional<qint64> offset = numberAt(table.next().text);
        const QByteArrayView generation = table.next().text;
        const QByteArrayView kind = table.next().text;
        if (!offset || !isNumber(generation) || (kind != "n" && kind != "f")) {
            return std::nullopt;
        }
        if (kind == "n") {
            if (generation != "00000" || *offset >= *xref || n == 0) {
                return std::nullopt;
            }
            starts.emplace_back(*offset, int(n));
        }
    }
    if (table.next().text != "trailer" || starts.empty()) {
        return std::nullopt;
    }
    std::vector<Token> trailer;
    for (Token t = table.next(); !t.text.isEmpty(); t = table.next()) {
        trailer.push_back(t);
    }
    PdfPart part;
    const std::optional<int> root = referenceAfter(trailer, "/Root");
    const std::optional<int> info = referenceAfter(trailer, "/Info");
    if (!root || !info) {
        return std::nullopt;
    }
    part.root = *root;
    part.info = *info;

    std::sort(starts.begin(), starts.end());
    part.header = pdf.first(starts.front().first);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const qint64 from = starts[i].first;
        const qint64 to = i + 1 < starts.size() ? starts[i + 1].first : *xref;
        PdfObject object{starts[i].second, pdf.sliced(from, to - from), 0, 0};
        // "N 0 obj", its number the one the table gives.
        Tokens head(object.bytes);
        const Token number = head.next();
        const Token generation = head.next();
        const Token keyword = head.next();
        if (numberAt(number.text) != object.number || generation.text != "0" ||
            keyword.text != "obj" || !part.objects.emplace(object.number, object).second) {
            return std::nullopt;
        }
        part.objects[object.number].body = keyword.from + keyword.text.size();
    }
    if (!part.objects.contains(part.root) || !part.objects.contains(part.info)) {
        return std::nullopt;
    }

    // The catalog holds the page tree and nothing else; the tree holds the
    // pages themselves, each a page.
    PdfObject& catalog = part.objects[part.root];
    const std::vector<Token> catalogTokens = tokensOf(catalog);
    const std::optional<int> tree = referenceAfter(catalogTokens, "/Pages");
    if (!tree || catalogTokens.size() != 8 || !hasType(catalogTokens, "/Catalog") ||
        !part.objects.contains(*tree)) {
        return std::nullopt;
    }
    part.pageTree = *tree;
    const std::vector<Token> treeTokens = tokensOf(part.objects[part.pageTree]);
    if (!hasType(treeTokens, "/Pages")) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < treeTokens.size(); ++i) {
        if (treeTokens[i].text != "/Kids" || i + 1 >= treeTokens.size() ||
            treeTokens[i + 1].text != "[") {
            continue;
        }
        for (std::size_t k = i + 2; k < treeTokens.size() && treeTokens[k].text != "]"; k += 3) {
            const std::optional<int> page =
                k + 2 < treeTokens.size() ? objectNumber(treeTokens[k].text) : std::nullopt;
            if (!page || treeTokens[k + 1].text != "0" || treeTokens[k + 2].text != "R") {
                return std::nullopt;
            }
            part.pages.push_back(*page);
        }
    }
    if (part.pages.empty()) {
        return std::nullopt;
    }
    for (const int page : part.pages) {
        const auto found = part.objects.find(page);
        if (found == part.objects.end() || !hasType(tokensOf(found->second), "/Page")) {
            return std::nullopt;
        }
    }
    return part;
}

// The object's bytes under its new number, each reference it makes
// renumbered; nothing when it refers to an object the renumbering does not
// hold or leaves out.
std::optional<QByteArray> renumbered(PdfObject object, int number,
                                     const std::map<int, int>& numbers) {
    const std::vector<Token> tokens = tokensOf(object);
    QByteArray out = QByteArray::number(number) + " 0 obj";
    qsizetype copied = object.body;
    for (std::size_t i = 0; i + 2 < tokens.size(); ++i) {
        if (!isNumber(tokens[i].text) || !isNumber(tokens[i + 1].text) ||
            tokens[i + 2].text != "R") {
            continue;
        }
        const std::optional<int> to = objectNumber(tokens[i].text);
        const auto found = to ? numbers.find(*to) : numbers.end();
        if (tokens[i + 1].text != "0" || found == numbers.end() || found->second == 0) {
            return std::nullopt;
        }
        out.append(object.bytes.sliced(copied, tokens[i].from - copied));
        out.append(QByteArray::number(found->second));
        copied = tokens[i].from + tokens[i].text.size();
        i += 2;
    }
    out.append(object.bytes.sliced(copied));
    return out;
}

}  // namespace

std::optional<QByteArray> joinPdfParts(const std::vector<QByteArray>& parts) {
    std::vector<PdfPart> read;
    for (const QByteArray& bytes : parts) {
        std::optional<PdfPart> part = readPart(bytes);
        if (!part) {
            return std::nullopt;
        }
        read.push_back(std::move(*part));
    }
    if (read.empty()) {
        return std::nullopt;
    }
    // 1 the first part's information, 2 the catalog, 3 the page tree; then
    // every other object of each part in turn. The parts' own catalogs and
    // trees give way to the new ones.
    constexpr int kInfo = 1;
    constexpr int kCatalog = 2;
    constexpr int kTree = 3;
    QByteArray out(read.front().header.toByteArray());
    std::vector<qsizetype> offsets(kTree + 1, 0);
    QByteArray kids;
    int pageCount = 0;
    int next = kTree + 1;
    for (std::size_t p = 0; p < read.size(); ++p) {
        const PdfPart& part = read[p];
        std::map<int, int> numbers;
        numbers[part.pageTree] = kTree;
        for (const auto& [number, object] : part.objects) {
            if (number == part.root || number == part.pageTree) {
                continue;
            }
            if (number == part.info) {
                numbers[number] = p == 0 ? kInfo : 0;
            } else {
                numbers[number] = next++;
            }
        }
        for (const auto& [number, object] : part.objects) {
            const int to = numbers.contains(number) ? numbers[number] : 0;
            if (to == 0 || number == part.pageTree) {
                continue;
            }
            const std::optional<QByteArray> bytes = renumbered(object, to, numbers);
            if (!bytes) {
                return std::nullopt;
            }
            offsets.resize(std::max<std::size_t>(offsets.size(), std::size_t(to) + 1), 0);
            offsets[std::size_t(to)] = out.size();
            out.append(*bytes);
            if (!out.endsWith('\n')) {
                out.append('\n');
            }
        }
        for (const int page : part.pages) {
            kids += QByteArray::number(numbers[page]) + " 0 R ";
            ++pageCount;
        }
    }
    offsets[kCatalog] = out.size();
    out += "2 0 obj\n<<\n/Type /Catalog\n/Pages 3 0 R\n>>\nendobj\n";
    offsets[kTree] = out.size();
    out += "3 0 obj\n<<\n/Type /Pages\n/Kids [" + kids + "]\n/Count " +
           QByteArray::number(pageCount) + "\n>>\nendobj\n";
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(qsizetype(offsets.size())) + "\n0000000000 65535 f \n";
    for (std::size_t n = 1; n < offsets.size(); ++n) {
        out += QByteArray::number(offsets[n]).rightJustified(10, '0') + " 00000 n \n";
    }
    out += "trailer\n<<\n/Size " + QByteArray::number(qsizetype(offsets.size())) +
           "\n/Info 1 0 R\n/Root 2 0 R\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace vimbel
