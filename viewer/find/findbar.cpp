#include "viewer/find/findbar.h"

#include "ui/contrast.h"
#include "ui/doctext.h"
#include "viewer/frmMainUnit.h"
#include "viewer/pages/frmArticlesUnit.h"
#include "viewer/pages/frmPageUnit.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

namespace qorlith {

namespace {

const QString kFieldName = QStringLiteral("Найти");

QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

FindBar::FindBar(TfrmMain* main, QWidget* parent) : QWidget(parent), main_(main) {
    edtFind = new QLineEdit(this);
    edtFind->setAccessibleName(kFieldName);
    edtFind->setMinimumWidth(edtFind->fontMetrics().averageCharWidth() * 28);
    edtFind->installEventFilter(this);
    cmdFindNext = new QPushButton(QStringLiteral("Найти далее"), this);
    cmdFindPrevious = new QPushButton(QStringLiteral("Найти ранее"), this);
    lblCount = plainLabel(this);
    lblNote = plainLabel(this);
    cmdClose = new QToolButton(this);
    cmdClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    cmdClose->setText(QStringLiteral("×"));
    cmdClose->setToolTip(QStringLiteral("Закрыть"));
    cmdClose->setAccessibleName(QStringLiteral("Закрыть"));
    cmdClose->setAutoRaise(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(edtFind);
    layout->addWidget(cmdFindNext);
    layout->addWidget(cmdFindPrevious);
    layout->addSpacing(6);
    layout->addWidget(lblCount);
    layout->addSpacing(6);
    layout->addWidget(lblNote);
    layout->addStretch(1);
    layout->addWidget(cmdClose);

    connect(edtFind, &QLineEdit::textChanged, this, [this] { find(true, true); });
    connect(cmdFindNext, &QPushButton::clicked, this, &FindBar::findNext);
    connect(cmdFindPrevious, &QPushButton::clicked, this, &FindBar::findPrevious);
    connect(cmdClose, &QToolButton::clicked, this, &FindBar::closeBar);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &FindBar::closeBar);
    // F3 and Shift+F3 anywhere in the window; they open the bar when it is hidden.
    const std::pair<QKeySequence, bool> stepKeys[] = {
        {QKeySequence(Qt::Key_F3), true}, {QKeySequence(Qt::SHIFT | Qt::Key_F3), false}};
    for (const auto& [sequence, forward] : stepKeys)
        connect(new QShortcut(sequence, main), &QShortcut::activated, this,
                [this, forward = forward] {
                    if (isHidden()) {
                        QWidget::show();
                        edtFind->setFocus();
                    }
                    find(forward, false);
                });
}

void FindBar::open() {
    QWidget::show();
    edtFind->setFocus(Qt::ShortcutFocusReason);
    edtFind->selectAll();
    if (!edtFind->text().isEmpty())
        find(true, true);
}

void FindBar::closeBar() {
    unmark();
    // The focus goes to the page in front first: left to itself on hiding, it would move on to
    // whichever control comes next, on another page perhaps, and bring that page to the front.
    if (isAncestorOf(QApplication::focusWidget())) {
        if (QMdiSubWindow* page = main_->frontPage())
            page->widget()->setFocus();
        else
            main_->setFocus();
    }
    hide();
}

void FindBar::findNext() {
    find(true, false);
}

void FindBar::findPrevious() {
    find(false, false);
}

void FindBar::documentChanged() {
    search_.reset();
    query_.clear();
    hits_.clear();
    current_ = -1;
    marked_ = nullptr;
    markedOn_ = nullptr;
    setState({}, {}, false);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtFind && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
            find(modifiers == Qt::NoModifier, false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

qsizetype FindBar::currentPlace() const {
    if (auto* page = qobject_cast<TfrmPage*>(main_->frontPage()))
        return search_->itemsStart(page->SectionIndex);
    return 0;
}

void FindBar::find(bool forward, bool inclusive) {
    const QByteArray query = TextSearch::foldQuery(edtFind->text());
    if (!search_) // folded once per document, on its first search
        search_.emplace(SectionTitles, SectionItems);
    if (query != query_ || hits_.empty()) {
        query_ = query;
        hits_ = search_->findAll(query_);
    }
    if (hits_.empty()) { // the match shown before stays the place to go on from
        unmark();
        setState({}, {}, !query_.isEmpty());
        return;
    }
    // From the match shown last while its page is still in front; otherwise from where the
    // reader stands.
    const bool fromMatch = current_ >= 0 && shownOn_ && shownOn_ == main_->frontPage();
    const FindStep step =
        stepTo(hits_, fromMatch ? current_ : currentPlace(), forward, inclusive || !fromMatch);
    current_ = hits_[std::size_t(step.index)];
    showMatch(search_->locate(current_, query_.size()));
    setState(QStringLiteral("%1 из %2").arg(step.index + 1).arg(hits_.size()),
             !step.wrapped ? QString()
             : forward     ? QStringLiteral("Поиск продолжен с начала")
                           : QStringLiteral("Поиск продолжен с конца"),
             false);
}

void FindBar::showMatch(const TextHit& hit) {
    QWidget* focus = QApplication::focusWidget();
    unmark();
    PageWindow* page = nullptr;
    TextLabel* label = nullptr;
    if (hit.item < 0) {
        main_->showContentsPage();
        page = frmArticles;
        if (frmArticles) { // the row is made where it lies, scrolled into view
            frmArticles->markRow(hit.section, hit.offset, hit.length);
            label = frmArticles->revealRow(hit.section);
        }
    } else {
        TfrmPage* section = main_->sectionPage(hit.section);
        if (!section && ownPage_) {
            main_->reuseSectionPage(ownPage_, hit.section);
        } else {
            // Brings back the tab showing the section, or opens one as its contents row does.
            main_->showSectionPage(hit.section, docToUi(SectionTitles.value(hit.section)));
            if (!section)
                ownPage_ = main_->sectionPage(hit.section);
        }
        section = main_->sectionPage(hit.section);
        page = section;
        if (section) {
            section->markItem(hit.item, hit.offset, hit.length);
            label = section->revealItem(hit.item);
        }
    }
    shownOn_ = page;
    markedOn_ = page;
    if (label) {
        marked_ = label;
        page->client()->ensureVisible(label, label->markRect());
    }
    if (focus && isAncestorOf(focus)) // bringing a page to the front may have taken the focus
        focus->setFocus();
}

void FindBar::unmark() {
    if (auto* contents = qobject_cast<TfrmArticles*>(markedOn_.data()))
        contents->markRow(-1, 0, 0);
    else if (auto* section = qobject_cast<TfrmPage*>(markedOn_.data()))
        section->markItem(-1, 0, 0);
    marked_ = nullptr;
    markedOn_ = nullptr;
}

void FindBar::setState(const QString& count, const QString& note, bool notFound) {
    const QString counted = notFound ? QStringLiteral("Не найдено") : count;
    lblCount->setText(counted);
    lblNote->setText(note);
    if (notFound) {
        // The field's own colours, tinted towards red; its text kept readable on the tint.
        QPalette tinted = palette();
        const QColor base = tinted.color(QPalette::Base);
        const QColor tint = QColor::fromRgbF(base.redF() * 0.65f + 0.35f, base.greenF() * 0.65f,
                                             base.blueF() * 0.65f);
        tinted.setColor(QPalette::Base, tint);
        tinted.setColor(QPalette::Text, readableOn(tinted.color(QPalette::Text), tint, 7));
        edtFind->setPalette(tinted);
    } else {
        edtFind->setPalette(QPalette());
    }
    // Qt 6.4 has no announcement event: a screen reader speaks the focused field's new
    // description instead.
    QStringList told;
    for (const QString& part : {note, counted})
        if (!part.isEmpty())
            told.append(part);
    const QString description = told.join(QStringLiteral(", "));
    if (edtFind->accessibleDescription() != description) {
        edtFind->setAccessibleDescription(description); // which tells of the change
    } else if (!told.isEmpty()) { // the same news again (a wrap round a single match) is told again
        QAccessibleEvent event(edtFind, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace qorlith
