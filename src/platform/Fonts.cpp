/*
 * Maps the Japanese face names the settings use onto faces this machine may have, through Qt's
 * substitution table, and reports which face a name really resolves to. The fixed-pitch font is
 * built from the same monospaced list that the fixed-pitch names are mapped to, so both draw the
 * same face.
 */
#include "platform/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace Fonts {

namespace {

// Monospaced Japanese faces, best first (fonts-noto-cjk ships the first).
QStringList gothicMonoFaces()
{
    return {QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("IPAGothic"), QStringLiteral("VL Gothic")};
}

} // namespace

void installSubstitutes()
{
    // The monospaced list ends with the generic monospace family, so a machine with none of the
    // named faces still gets a fixed-pitch face rather than a proportional one.
    const QStringList gothicMono = gothicMonoFaces() + QStringList {QStringLiteral("Monospace")};
    const QStringList gothic {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"),
                              QStringLiteral("VL PGothic"), QStringLiteral("Sans Serif")};
    const QStringList mincho {QStringLiteral("Noto Serif CJK JP"), QStringLiteral("IPAMincho"), QStringLiteral("Serif")};
    // Both the full-width and the ASCII spelling of each name are mapped, as either can appear in
    // the settings. Fixed-pitch names get the monospaced list and proportional ones the
    // proportional list.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"), gothicMono);
    QFont::insertSubstitutions(QStringLiteral("MS Gothic"), gothicMono);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), gothic);
    QFont::insertSubstitutions(QStringLiteral("MS PGothic"), gothic);
    QFont::insertSubstitutions(QStringLiteral("MS UI Gothic"), gothic);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ 明朝"), mincho);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐ明朝"), mincho);
}

QString faceUsed(const QString& name)
{
    return QFontInfo(QFont(name)).family();
}

QFont fixedPitch()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The listed families replace the system family and are tried in order. The TypeWriter hint
    // steers the match to a fixed-pitch face when none of them is installed.
    f.setFamilies(gothicMonoFaces());
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

} // namespace Fonts
