#include "core/RowHeight.h"

#include "platform/MessageBox.h"

#include <QRegularExpression>

namespace RowHeight {

QString text(int stored)
{
    return QString::number(stored / 10);
}

Check check(const QString& text, int* shown)
{
    // A sign is read, so that "-5" is a number out of range rather than text.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?)(\\d+)\\s*$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return Check::NotNumeric;
    QString digits = m.captured(2);
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    if (m.captured(1) == QLatin1String("-") && digits.toLongLong() != 0)
        return Check::OutOfRange;
    if (digits.size() > 4)
        return Check::OutOfRange; // also when too long for any integer
    if (shown)
        *shown = digits.toInt();
    return Check::Ok;
}

void report(IMessageBox& box, Check check)
{
    if (check == Check::NotNumeric)
        box.show({ QStringLiteral(
                       "グリッドの高さが正しく入力されていません\n正しい値を入力してください"),
            QStringLiteral("正しい値を入力してください"), MsgIcon::Stop, MsgButtons::Ok, 0, true });
    else if (check == Check::OutOfRange)
        box.stop(QStringLiteral("グリッドの高さは0～9999で設定してください"),
            QStringLiteral("入力エラー"));
}

} // namespace RowHeight
