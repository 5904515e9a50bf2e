/*
 * Lists the texts of a document that get checked, describes and quotes the place of a word, and
 * builds, applies and tracks replacements. Fields are held as indexes and looked up in the model
 * at each use, so no pointer into the document outlives a call. Replacing every match runs from
 * walkOrder through fieldText and checkedWords to a list of edits, and the document changes only
 * when applyEdits gets that list. Edit positions count characters of the decoded text before any
 * edit of the list, and movedSpan and movedPosition expect positions in that same text.
 */
#include "designer/dialogs/spellwalk.h"

#include "core/cp1251.h"
#include "core/mnemonics.h"
#include "spell/spelling.h"

namespace qorlith::designer {

namespace {

constexpr qsizetype kTitleShown = 40;  // characters of a title in whereText
constexpr qsizetype kAroundWord = 120; // characters of a sentence either side of its word

bool checkedKind(ItemKind kind) {
    return kind == ikHeader || kind == ikText || kind == ikPicture;
}

// The field's bytes, or null when the document lacks it.
const DocText* fieldBytes(const DocumentModel& doc, SpellField field) {
    // A default SpellField has section -1 and ends here as absent.
    if (field.section < 0 || field.section >= doc.SectionTitles.size())
        return nullptr;
    if (field.item < 0)
        return &doc.SectionTitles.at(field.section);
    if (field.section >= doc.SectionItems.size() ||
        field.item >= doc.SectionItems.at(field.section).size())
        return nullptr;
    return &doc.SectionItems.at(field.section).at(field.item).caption;
}

bool endsSentence(QChar c) {
    return c == u'.' || c == u'!' || c == u'?' || c == u'…';
}

bool isLineBreak(QChar c) {
    return c == u'\r' || c == u'\n';
}

bool allCapitals(QStringView text) {
    bool letters = false;
    for (QChar c : text) {
        if (c.isLower())
            return false;
        letters = letters || c.isUpper();
    }
    // False for a text without letters, so digits or signs alone do not count as capitals.
    return letters;
}

QChar firstLetter(QStringView text) {
    for (QChar c : text)
        if (c.isLetter())
            return c;
    return {};
}

} // namespace

QList<SpellField> walkOrder(const DocumentModel& doc, int first) {
    QList<SpellField> order;
    const int count = int(doc.SectionTitles.size());
    if (count == 0)
        return order;
    // Needs count of at least 1, hence the return above. An index past the end starts at the last
    // section.
    first = qBound(0, first, count - 1);
    for (int n = 0; n < count; ++n) {
        // With 4 sections and first = 2 the order is 2, 3, 0, 1.
        const int s = (first + n) % count;
        order.append({s, -1});
        // The list of items may be shorter than that of titles; such a section gives its title
        // only.
        if (s >= doc.SectionItems.size())
            continue;
        const QList<DocumentItem>& items = doc.SectionItems.at(s);
        for (int i = 0; i < items.size(); ++i)
            if (checkedKind(items.at(i).kind))
                order.append({s, i});
    }
    return order;
}

QString fieldText(const DocumentModel& doc, SpellField field) {
    const DocText* bytes = fieldBytes(doc, field);
    return bytes ? fromCp1251(*bytes) : QString();
}

QString whereText(const DocumentModel& doc, SpellField field) {
    QString title = fieldText(doc, {field.section, -1});
    if (title.size() > kTitleShown)
        title = title.left(kTitleShown) + u'…';
    QString what = QStringLiteral("название");
    if (field.item >= 0) {
        // Unlike the title, the item is read without a bounds check: a field with an item must
        // exist in the document.
        switch (doc.SectionItems.at(field.section).at(field.item).kind) {
        case ikHeader:
            what = QStringLiteral("заголовок");
            break;
        case ikText:
            what = QStringLiteral("текст");
            break;
        default:
            what = QStringLiteral("подпись рисунка");
            break;
        }
    }
    return QStringLiteral("Раздел «%1»: %2").arg(title, what);
}

TextSpan sentenceAround(QStringView text, TextSpan word) {
    qsizetype from = word.start;
    // The mark must be followed by a blank to end a sentence, so "3.5" does not split one.
    while (from > 0 && !isLineBreak(text[from - 1]) &&
           !(from >= 2 && text[from - 1].isSpace() && endsSentence(text[from - 2])))
        --from;
    qsizetype to = word.start + word.length;
    while (to < text.size() && !isLineBreak(text[to]) &&
           !(endsSentence(text[to]) && (to + 1 == text.size() || text[to + 1].isSpace())))
        ++to;
    // The sentence keeps its closing mark, while a line break stays out.
    if (to < text.size() && endsSentence(text[to]))
        ++to;
    // A long sentence is cut at the blank nearest the limit.
    if (word.start - from > kAroundWord) {
        from = word.start - kAroundWord;
        // Moves towards the word, so the limit holds; with no blank on the way the quote begins at
        // the word itself.
        while (from < word.start && !text[from].isSpace())
            ++from;
    }
    if (to - (word.start + word.length) > kAroundWord) {
        to = word.start + word.length + kAroundWord;
        while (to > word.start + word.length && !text[to].isSpace())
            --to;
    }
    // Drops the blank a cut stopped at, or the second of two blanks after a full stop.
    while (from < word.start && text[from].isSpace())
        ++from;
    return {from, to - from};
}

void applyEdits(DocumentModel& doc, const QList<FieldEdit>& edits) {
    for (const FieldEdit& field : edits) {
        if (!fieldBytes(doc, field.field))
            continue;
        QString text = fieldText(doc, field.field);
        // From the last, so the earlier spans stay where they are.
        for (qsizetype k = field.edits.size() - 1; k >= 0; --k) {
            const TextEdit& edit = field.edits.at(k);
            text.replace(edit.start, edit.length, edit.text);
        }
        const QByteArray bytes = toCp1251(text);
        if (field.field.item < 0)
            doc.SectionTitles[field.field.section] = bytes;
        else
            doc.SectionItems[field.field.section][field.field.item].caption = bytes;
    }
}

// Edits that only touch the span do not overlap it. For span {10, 5}, replacing {2, 3} by five
// characters gives {12, 5}; an edit ending at 10 still shifts it, and one starting at 15 does
// nothing.
std::optional<TextSpan> movedSpan(const QList<TextEdit>& edits, TextSpan span) {
    qsizetype shift = 0;
    for (const TextEdit& edit : edits) {
        if (edit.start + edit.length <= span.start)
            shift += edit.text.size() - edit.length;
        else if (edit.start < span.start + span.length)
            return std::nullopt;
    }
    return TextSpan{span.start + shift, span.length};
}

qsizetype movedPosition(const QList<TextEdit>& edits, qsizetype at) {
    qsizetype shift = 0;
    for (const TextEdit& edit : edits) {
        if (edit.start + edit.length <= at)
            shift += edit.text.size() - edit.length;
        else if (edit.start < at)
            return edit.start + shift + edit.text.size();
    }
    return at + shift;
}

QString adaptedCase(QStringView match, QStringView word, const QString& replacement) {
    const QString m = withoutMnemonics(match);
    const QString w = withoutMnemonics(word);
    if (m == w || replacement.isEmpty())
        return replacement;
    // A single capital letter may just begin a sentence, so it falls through to the first-letter
    // rule instead of raising the whole replacement.
    if (allCapitals(m) && m.size() > 1)
        return replacement.toUpper();
    // A replacement for a word in capitals is taken in small letters but for its first.
    QString out = allCapitals(w) ? replacement.toLower() : replacement;
    for (QChar& c : out) {
        // Leading signs such as "&" are passed over, and letters after the first keep their case.
        if (c.isLetter()) {
            c = firstLetter(m).isUpper() ? c.toUpper() : c.toLower();
            break;
        }
    }
    return out;
}

QList<FieldEdit> replaceAllEdits(const DocumentModel& doc, QStringView word,
                                 const QString& replacement) {
    const QString wanted = withoutMnemonics(word).toLower();
    QList<SpellField> fields = walkOrder(doc, 0);
    QList<FieldEdit> out;
    for (const SpellField& field : fields) {
        const QString text = fieldText(doc, field);
        // Most fields lack the word: a plain search passes them before words are taken apart.
        if (!text.contains(wanted, Qt::CaseInsensitive) && !text.contains(u'&'))
            continue;
        FieldEdit edits{field, {}};
        for (const spell::WordRange& range : spell::checkedWords(text)) {
            const QStringView match = QStringView(text).mid(range.start, range.length);
            if (withoutMnemonics(match).toLower() == wanted)
                edits.edits.append(
                    {range.start, range.length, adaptedCase(match, word, replacement)});
        }
        if (!edits.edits.isEmpty())
            out.append(edits);
    }
    return out;
}

} // namespace qorlith::designer
