#include "ui/textprompt.h"

#include "core/cp1251.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qorlith {

QValidator::State Cp1251Validator::validate(QString& input, int& pos) const {
    if (isCp1251(input))
        return Acceptable;
    const QString before = input.left(pos);
    const QString kept = keepCp1251(before);
    input = kept + keepCp1251(QStringView(input).mid(pos));
    pos = int(kept.size());
    return Acceptable;
}

TextPrompt::TextPrompt(const InputBoxRequest& request, QWidget* parent) : QDialog(parent) {
    setWindowTitle(request.caption);
    prompt_ = new QLabel(this);
    prompt_->setTextFormat(Qt::PlainText);
    prompt_->setText(request.prompt);
    edit_ = new QLineEdit(this);
    // Typing stops at the limit, but a longer default (a text read from a file) is kept whole:
    // pressing OK on it must not cut it short.
    edit_->setMaxLength(qMax(request.maxLength, int(request.defaultText.size())));
    edit_->setValidator(new Cp1251Validator(edit_));
    edit_->setText(request.defaultText);
    edit_->selectAll();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    setMinimumWidth(360);
    edit_->setFocus();
}

QString TextPrompt::text() const {
    return edit_->text();
}

} // namespace qorlith
