#pragma once
// The modal input box: a caption, a prompt line and an edit line holding a default text, selected.
#include "ui/interaction.h"

#include <QDialog>
#include <QValidator>

class QLabel;
class QLineEdit;

namespace qorlith {

// Admits only characters that Windows-1251 can hold; others are dropped as they are typed or
// pasted.
class Cp1251Validator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

class TextPrompt : public QDialog {
    Q_OBJECT
public:
    TextPrompt(const InputBoxRequest& request, QWidget* parent = nullptr);
    QString text() const;
    QLabel* promptLabel() const { return prompt_; }
    QLineEdit* edit() const { return edit_; }

private:
    QLabel* prompt_;
    QLineEdit* edit_;
};

} // namespace qorlith
