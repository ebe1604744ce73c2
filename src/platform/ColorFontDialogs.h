#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

// What a colour or font chooser gave back: a value, a cancel, or a chooser
// that could not be shown (callers report that as an error).
enum class ChoiceOutcome { Chosen, Cancelled, Failed };

template <typename T>
struct Choice {
    ChoiceOutcome outcome = ChoiceOutcome::Cancelled;
    T value {};
    bool chosen() const { return outcome == ChoiceOutcome::Chosen; }
};

// The colour and font choosers, behind an interface so tests answer them from
// a queue. Both are modal and start at the value given.
class IColorFontDialogs
{
public:
    virtual ~IColorFontDialogs() = default;
    virtual Choice<QColor> color(QWidget* parent, const QString& title, const QColor& initial) = 0;
    virtual Choice<QFont> font(QWidget* parent, const QString& title, const QFont& initial) = 0;
};

// Qt's own colour and font dialogs.
class QtColorFontDialogs final : public IColorFontDialogs
{
public:
    Choice<QColor> color(QWidget* parent, const QString& title, const QColor& initial) override;
    Choice<QFont> font(QWidget* parent, const QString& title, const QFont& initial) override;
};

// A font as the settings keep it: a face name, perhaps a Windows one this
// machine lacks ("ＭＳ ゴシック"), and a size in points.
struct StoredFont {
    QString name;
    double points = 0;
};

// The font chooser over a stored font: it starts at the face actually drawn
// for the stored name, at the stored size. Chosen gives what to store: the
// stored name and size again for what the user left as it was, so OK without
// a change does not replace a Windows name by the face standing in for it.
Choice<StoredFont> chooseStoredFont(IColorFontDialogs& dialogs, QWidget* parent, const QString& title,
                                    const StoredFont& stored);
