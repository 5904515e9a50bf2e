#pragma once
// Inside the layout library: the measuring of texts. Pango sets each text in the font of its kind
// of box and wraps it to a width; what it set is kept as lines with their sizes, so that the
// placement works on sizes only and the drawing shows the same lines without setting them again.
// This is the one unit that reads Pango's structures.
#include "layout/pagelayout.h"

#include <cairo.h>

#include <memory>

namespace qorlith::layout {

class TextSetter {
public:
    explicit TextSetter(const PageStyle& style);
    ~TextSetter();
    TextSetter(const TextSetter&) = delete;
    TextSetter& operator=(const TextSetter&) = delete;

    // Forgets the texts of the layout before; their lines are no longer valid.
    void start();
    // Lets go of the Pango layouts the layout just made did not need.
    void finish();

    // Sets a text in the font of `kind` across the text area and keeps its lines; gives the
    // text's number.
    int set(BoxKind kind, const QByteArray& utf8);
    // Sets a text's lines again, `width` wide.
    void wrap(int text, double width);

    int lineCount(int text) const;
    double height(int text) const;        // of all its lines
    const SetLine* lines(int text) const; // its lines, from its first

    // Lines [firstLine, endLine) of a text as the text they show.
    QString textOfLines(int text, int firstLine, int endLine) const;
    // Draws lines [firstLine, endLine) of a text one under the other, the first with its top at
    // `top`, each from `left` plus its own offset, in the colour set on `cr`.
    void draw(cairo_t* cr, int text, int firstLine, int endLine, double left, double top) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace qorlith::layout
