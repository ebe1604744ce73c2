/*
 * Tests the message log viewer at four levels: the tree and order model built from parsed log
 * bytes, the grid model and message display runs, the search conditions and text folding, and the
 * whole viewer window with its search dialog, password dialog and progress bar. Helpers in the
 * anonymous namespace turn Rec values into log bytes through MessageLog's own record writers.
 * Locked logs are built by scrambling each line behind a lock marker and password line, so every
 * test starts from bytes shaped as the writers shape them. Model tests parse and load those bytes,
 * then select a tree kind index. Window tests go through Viewer, which writes the bytes to a file
 * in a test user's folder and stores its path in the ini file before the window is created and
 * loaded. Expected records are written as 1-based numbers, which numbers() makes from the model's
 * 0-based indexes.
 */
#include "common/TextScramble.h"
#include "msglog/LogGridModel.h"
#include "msglog/LogView.h"
#include "msglog/MessageDisplay.h"
#include "msglog/MessageSearch.h"
#include "msglog/frmBar.h"
#include "msglog/frmKensaku.h"
#include "msglog/frmMsgView.h"
#include "msglog/frmPass2.h"
#include "platform/FileOps.h"
#include "platform/SystemColors.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "support/Controls.h"
#include "support/FakeMainHost.h"
#include "support/TestContext.h"
#include "support/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <numeric>
#include <tuple>

using namespace LogView;

namespace {

// One record as the writers make it: '>' direction "To" (sent), '<' "From".
struct Rec {
    // recordLines checks only for '>', so any other value writes a received record.
    char dir;
    QString other;
    QString when; // YYYY/MM/DD HH:MM:SS
    QString text;
    // When set, the record's last line is replaced by the trash separator; the trees tests show
    // such a record lands only under the trash node.
    bool trash = false;
};

// Sent records pass the other party as a one-element addressee list, received ones as the sender.
// Both use the same fixed own name, so only other, when and text vary between tests.
QStringList recordLines(const Rec& r)
{
    // The two writers take their arguments in different orders: time before text for received
    // records, text before time for sent ones.
    QStringList l = r.dir == '>' ? MessageLog::sentRecord({r.other}, r.text, QStringLiteral("山田太郎"), r.when)
                                 : MessageLog::receivedRecord(r.other, r.when, r.text, QStringLiteral("山田太郎"));
    // The writer's last line is swapped in place, so a trashed record has the same number of lines
    // as a plain one.
    if (r.trash)
        l.last() = MessageLog::trashSeparator();
    return l;
}

// Records are written in list order, so list position k becomes table index k and record number
// k+1. An empty list joins no lines at all.
QByteArray logBytes(const QList<Rec>& recs)
{
    QStringList lines;
    for (const Rec& r : recs)
        lines += recordLines(r);
    return TextFile::joinLines(lines);
}

// The first line is the scrambled lock marker and the second the scrambled password. Every record
// line follows, scrambled on its own with the same second argument, 1.
QByteArray lockedBytes(const QList<Rec>& recs, const QString& password)
{
    QStringList lines {Text_Scramble(MessageLog::lockMarker(), 1), Text_Scramble(password, 1)};
    for (const Rec& r : recs)
        for (const QString& l : recordLines(r))
            lines.append(Text_Scramble(l, 1));
    return TextFile::joinLines(lines);
}

// The return value of select is ignored here; sortRunsOnlyWhenTheTreeKindChanges is the test that
// checks it.
Model modelOf(const QList<Rec>& recs, int index)
{
    Model m;
    m.load(MessageLog::parse(logBytes(recs)));
    m.select(index);
    return m;
}

// The tree as indented lines "text[image]", "+" marking an expanded node.
QStringList treeLines(const Model& m)
{
    // Nodes are emitted in the model's node order, which is the order the tree shows them.
    QStringList out;
    for (int i = 0; i < m.nodes().size(); ++i) {
        const Node& n = m.nodes()[i];
        // Depth counts parent hops until a parent index below zero, so roots get depth 0. A Taro
        // node under day, month and year gets depth 3, or six spaces of indent.
        int depth = 0;
        for (int p = n.parent; p >= 0; p = m.nodes()[p].parent)
            ++depth;
        // Two spaces per level, then '+' or a blank for expansion, then the text and the image
        // number in brackets; for example " ごみ箱[5]" is an unexpanded root.
        out.append(QString(depth * 2, u' ') + (n.expanded ? u'+' : u' ') + n.text + u'[' + QString::number(n.image)
                   + u']');
    }
    return out;
}

// Turns 0-based record indexes into the 1-based numbers used in every expectation; for example {1,
// 0} becomes {2, 1}.
QList<qint32> numbers(const QList<qint32>& indexes)
{
    QList<qint32> out;
    for (qint32 k : indexes)
        out.append(k + 1);
    return out;
}

// kTaro1 is first in the file but later in time than kTaro2 (09:00 against 08:00), so every date
// order puts record 2 before record 1.
const Rec kTaro1 {'>', QStringLiteral("Taro"), QStringLiteral("2006/06/14 09:00:00"), QStringLiteral("一通目")};
const Rec kTaro2 {'>', QStringLiteral("Taro"), QStringLiteral("2006/06/14 08:00:00"), QStringLiteral("二通目")};


} // namespace

// Checks Model alone: the tree each kind index builds, node keys, which records a node lists, when
// a build sorts, that orders match a stable sort, and weekday text.
class TestLogView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The row names tie the indexes to tree kinds: 0 is 日付,名前順, 1 is 日付順, 2 is 名前，日付順 and 3 is
    // 名前順.
    void trees_data()
    {
        QTest::addColumn<QList<Rec>>("recs");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("tree");

        // With no records, only the trash node is built.
        QTest::newRow("empty log: the trash alone, empty") << QList<Rec>() << 0 << QStringList {QStringLiteral(" ごみ箱[5]")};
        QTest::newRow("all in the trash: full trash, no dates")
            << QList<Rec> {{'>', QStringLiteral("Taro"), QStringLiteral("2006/06/14 09:00:00"), QStringLiteral("x"), true}}
            << 0 << QStringList {QStringLiteral(" ごみ箱[6]")};
        // Both records fall on one day, so the whole path from year down to Taro is expanded.
        QTest::newRow("one person one day, newest opened")
            << QList<Rec> {kTaro1, kTaro2} << 0
            << QStringList {QStringLiteral("+2006年[1]"), QStringLiteral("  +06月[1]"), QStringLiteral("    +14日(水)[1]"),
                            QStringLiteral("      +Taro[4]"), QStringLiteral(" ごみ箱[5]")};
        // Index 1 has no person level. Only the July branch, which holds the newest record, is
        // expanded, and June stays closed.
        QTest::newRow("date tree without persons")
            << QList<Rec> {kTaro1, {'<', QStringLiteral("Hana"), QStringLiteral("2006/07/02 10:00:00"), QStringLiteral("y")}}
            << 1
            << QStringList {QStringLiteral("+2006年[1]"), QStringLiteral("   06月[1]"), QStringLiteral("     14日(水)[1]"),
                            QStringLiteral("  +07月[1]"), QStringLiteral("    +02日(日)[1]"), QStringLiteral(" ごみ箱[5]")};
        // "Taro2006" as a person and Taro's year 2006 share the text key "YMDTaro2006".
        QTest::newRow("person named like another's year keeps its own nodes")
            << QList<Rec> {kTaro1, {'>', QStringLiteral("Taro2006"), QStringLiteral("2006/05/01 10:00:00"), QStringLiteral("z")}}
            << 2
            << QStringList {QStringLiteral(" Taro[4]"), QStringLiteral("   2006年[1]"), QStringLiteral("     06月[1]"),
                            QStringLiteral("       14日(水)[1]"), QStringLiteral(" Taro2006[4]"), QStringLiteral("   2006年[1]"),
                            QStringLiteral("     05月[1]"), QStringLiteral("       01日(月)[1]"), QStringLiteral(" ごみ箱[5]")};
        // An empty other party: its person node's text key is the day's own.
        QTest::newRow("empty other party gets its own person node")
            << QList<Rec> {{'>', QString(), QStringLiteral("2006/06/14 09:00:00"), QStringLiteral("x")}, kTaro1} << 0
            << QStringList {QStringLiteral("+2006年[1]"), QStringLiteral("  +06月[1]"), QStringLiteral("    +14日(水)[1]"),
                            QStringLiteral("       [4]"), QStringLiteral("      +Taro[4]"), QStringLiteral(" ごみ箱[5]")};
        // Index 3 gives one leaf per person, with Hana before Taro. Aki's only record is in the
        // trash, so Aki gets no leaf, and the trash image changes to 6.
        QTest::newRow("person leaves in name order")
            << QList<Rec> {{'<', QStringLiteral("Hana"), QStringLiteral("2006/07/02 10:00:00"), QStringLiteral("y")}, kTaro1,
                           {'<', QStringLiteral("Aki"), QStringLiteral("2005/01/01 10:00:00"), QStringLiteral("y"), true}}
            << 3 << QStringList {QStringLiteral(" Hana[4]"), QStringLiteral(" Taro[4]"), QStringLiteral(" ごみ箱[6]")};
    }
    void trees()
    {
        QFETCH(QList<Rec>, recs);
        QFETCH(int, index);
        QFETCH(QStringList, tree);
        QCOMPARE(treeLines(modelOf(recs, index)), tree);
    }

    // Under the date,name tree a single record gives keys of the form YMD plus year, plus year and
    // month, plus the full date, plus the date and person; the trash key is fixed.
    void keysAsTheUserSeesThem()
    {
        const Model m = modelOf({kTaro1}, 0);
        QStringList keys;
        for (const Node& n : m.nodes())
            keys.append(n.key.text());
        QCOMPARE(keys, (QStringList {"YMD2006", "YMD200606", "YMD20060614", "YMD20060614Taro", "GOMIBAKO"}));
    }

    // Each row names a node by its tree index, level, person and date, and gives the record
    // numbers that node lists.
    void nodesListTheirRecords_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("person");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QList<qint32>>("listed");
        // Table: Taro 09:00 (1), Taro 08:00 (2), Hana 07/02 (3), Taro in the trash (4); by date: 2, 1, 3.
        QTest::newRow("person of a day: both, in table order") << 0 << int(Level::DayPerson) << "Taro" << "20060614"
                                                              << QList<qint32> {2, 1};
        QTest::newRow("day") << 1 << int(Level::Day) << "" << "20060614" << QList<qint32> {2, 1};
        // In these rows, only day, day-person, person-leaf and trash nodes list records; year,
        // month and a person root list none.
        QTest::newRow("year lists nothing") << 1 << int(Level::Year) << "" << "2006" << QList<qint32>();
        QTest::newRow("month lists nothing") << 0 << int(Level::Month) << "" << "200606" << QList<qint32>();
        // Under index 2 a person is a root above its own date branches and lists nothing. Under
        // index 3 the same person is a leaf and lists both records (next row).
        QTest::newRow("person root of the name-date tree lists nothing") << 2 << int(Level::Person) << "Taro" << ""
                                                                         << QList<qint32>();
        QTest::newRow("person leaf") << 3 << int(Level::Person) << "Taro" << "" << QList<qint32> {2, 1};
        // The trash lists record 4 alone. That record is on Taro's day but is missing from both
        // the day's list and Taro's list.
        QTest::newRow("trash") << 0 << int(Level::Trash) << "" << "" << QList<qint32> {4};
    }
    void nodesListTheirRecords()
    {
        QFETCH(int, index);
        QFETCH(int, level);
        QFETCH(QString, person);
        QFETCH(QString, date);
        // Every row uses the same four records; only the selected index and the node asked about
        // change.
        const Model m = modelOf({kTaro1, kTaro2, {'<', QStringLiteral("Hana"), QStringLiteral("2006/07/02 10:00:00"), QStringLiteral("y")},
                                 {'>', QStringLiteral("Taro"), QStringLiteral("2006/06/14 07:00:00"), QStringLiteral("t"), true}},
                                index);
        QFETCH(QList<qint32>, listed);
        QCOMPARE(numbers(m.listed({Level(level), person, date})), listed);
    }

    // steps are successive select indexes; sorted says whether the build after that step sorted.
    void sortRunsOnlyWhenTheTreeKindChanges_data()
    {
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QList<bool>>("sorted");
        // Indexes 0 and 1 share the date ordering, so only the first build sorts.
        QTest::newRow("start, 日付順, 日付,名前順") << QList<int> {0, 1, 0} << QList<bool> {true, false, false};
        // Index 3 switches to the name ordering and index 1 back to date, so each step sorts.
        QTest::newRow("名前順 to 日付順 sorts again") << QList<int> {0, 3, 1} << QList<bool> {true, true, true};
        // Indexes 3 and 2 both use the name ordering, so the step to 2 reuses the order.
        QTest::newRow("名前順 to 名前，日付順 reuses") << QList<int> {0, 3, 2} << QList<bool> {true, true, false};
    }
    void sortRunsOnlyWhenTheTreeKindChanges()
    {
        QFETCH(QList<int>, steps);
        QFETCH(QList<bool>, sorted);
        Model m;
        m.load(MessageLog::parse(logBytes({kTaro1, kTaro2})));
        for (int i = 0; i < steps.size(); ++i) {
            // select reports success for every index used in these rows.
            QVERIFY(m.select(steps[i]));
            QCOMPARE(m.lastBuildSorted(), sorted[i]);
        }
    }

    void reloadAlwaysSortsAgain()
    {
        // A rebuild after a rewrite loads in file order at the same index.
        Model m;
        // The index stays Date across the second load and no select follows, yet build must still
        // sort. The order then puts record 2 (08:00) before record 1.
        m.load(MessageLog::parse(logBytes({kTaro1, kTaro2})));
        m.select(Date);
        m.load(MessageLog::parse(logBytes({kTaro1, kTaro2})));
        m.build();
        QVERIFY(m.lastBuildSorted());
        QCOMPARE(numbers(QList<qint32>(m.order().begin(), m.order().end())), (QList<qint32> {2, 1}));
    }

    void manyEqualKeysKeepTableOrder()
    {
        // Thousands of messages to one person in one second: a recursive
        // quicksort with a strict partition went as deep as the table.
        QList<Rec> recs;
        // 60000 records share the same person and second, so every sort key ties.
        const int n = 60000;
        for (int k = 0; k < n; ++k)
            recs.append({'>', QStringLiteral("Taro"), QStringLiteral("2006/06/14 09:00:00"), QString::number(k)});
        for (int index : {Date, Name}) {
            const Model m = modelOf(recs, index);
            QCOMPARE(qsizetype(m.order().size()), qsizetype(n));
            // An order that is sorted as indexes means equal keys kept their table order, under
            // both the date and the name orderings.
            QVERIFY(std::is_sorted(m.order().begin(), m.order().end()));
        }
    }

    void ordersAgreeWithAPlainStableSort_data()
    {
        QTest::addColumn<bool>("damagedDate");
        QTest::newRow("dates in digits") << false;
        // One year gets a letter, to check that both orders still agree with a plain stable sort
        // when a date is not all digits.
        QTest::newRow("one date with a letter") << true;
    }
    // Date and name orders against a stable sort of the same keys: ties in
    // the same second between people, and the same key many times over.
    void ordersAgreeWithAPlainStableSort()
    {
        QFETCH(bool, damagedDate);
        // A fixed seed makes the 3000 records the same on every run, so any failure can be
        // reproduced.
        QRandomGenerator rng(20061214);
        // Names that differ only in case ("Taro" and "taro") or in character width, so that order
        // ties and near-ties come up.
        const QStringList people {QStringLiteral("Taro"), QStringLiteral("佐藤"), QStringLiteral("ｻﾄｳ"),
                                  QStringLiteral("鈴木一郎"), QStringLiteral("taro")};
        QList<Rec> recs;
        for (int k = 0; k < 3000; ++k) {
            // Three years, days 1 to 3, hour 09 or 23, minutes 0 to 2 and second 00: many records
            // share a second, within one person and across people.
            const QString when = QStringLiteral("%1/%2/%3 %4:%5:00")
                                     .arg(2005 + rng.bounded(3))
                                     .arg(1 + rng.bounded(12), 2, 10, QChar(u'0'))
                                     .arg(1 + rng.bounded(3), 2, 10, QChar(u'0'))
                                     .arg(rng.bounded(2) ? 9 : 23, 2, 10, QChar(u'0'))
                                     .arg(rng.bounded(3), 2, 10, QChar(u'0'));
            recs.append({rng.bounded(2) ? '>' : '<', people[int(rng.bounded(people.size()))], when, QString::number(k)});
        }
        if (damagedDate)
            recs[1234].when = QStringLiteral("2x06/06/14 09:00:00");
        Model m;
        m.load(MessageLog::parse(logBytes(recs)));
        QCOMPARE(m.size(), qsizetype(recs.size()));
        const MessageLog::RecordTable& t = m.table();
        for (int index : {Date, Name}) {
            m.select(index);
            QList<qint32> expected(t.size());
            std::iota(expected.begin(), expected.end(), 0);
            // The reference order starts from 0..n-1 and sorts by tuple. Date uses date key, time
            // key, then other party; Name uses other party, then the date and time text. Being
            // stable, ties keep table order.
            std::stable_sort(expected.begin(), expected.end(), [&](qint32 a, qint32 b) {
                const auto key = [&](qint32 k) {
                    return index == Date ? std::tuple(t.dateKey(k), t.timeKey(k), m.otherParty(k), QString())
                                         : std::tuple(quint64(0), quint64(0), m.otherParty(k), t.date(k) + t.time(k));
                };
                return key(a) < key(b);
            });
            // The model's order must equal this reference index for index, which pins both the
            // keys used and how ties are broken.
            QCOMPARE(QList<qint32>(m.order().begin(), m.order().end()), expected);
        }
    }

    void weekdays_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("Sunday") << "20061210" << "(日)";
        QTest::newRow("Wednesday") << "20060614" << "(水)";
        QTest::newRow("Saturday") << "20031025" << "(土)";
        // An impossible date, 31 February, gives empty brackets, the same as a blank string.
        QTest::newRow("no such day") << "20060231" << "()";
        QTest::newRow("blank") << "" << "()";
    }
    void weekdays()
    {
        QFETCH(QString, date);
        QFETCH(QString, text);
        QCOMPARE(weekdayText(date), text);
    }
};

// Checks the grid model's sorting, cells and headers, the quote role of a line, and the runs the
// display builds for one record.
class TestGridAndDisplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titleClicks_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("title3");
        QTest::addColumn<QList<qint32>>("rows");
        // Rows listed 2 (08:00), 1 (09:00), 3 (07:00): the date tree puts them in time order.
        QTest::newRow("opening shows column 3 ascending") << QList<int>() << QString("送受信日時 ▲") << QList<qint32> {3, 2, 1};
        QTest::newRow("first click on 3 sorts ascending") << QList<int> {3} << QString("送受信日時 ▲") << QList<qint32> {3, 2, 1};
        // A second click on the same column flips it to descending and reverses the rows.
        QTest::newRow("second click sorts descending") << QList<int> {3, 3} << QString("送受信日時 ▼") << QList<qint32> {1, 2, 3};
        // Clicking column 4 drops the mark from column 3 and sorts by text: "c", then 一通目 and 二通目,
        // which is rows 3, 1, 2.
        QTest::newRow("another column starts ascending") << QList<int> {3, 3, 4} << QString("送受信日時") << QList<qint32> {3, 1, 2};
        // A click on column 0 leaves both the mark and the order unchanged.
        QTest::newRow("column 0 cannot be chosen") << QList<int> {0} << QString("送受信日時 ▲") << QList<qint32> {3, 2, 1};
    }
    void titleClicks()
    {
        QFETCH(QList<int>, clicks);
        const Model m = modelOf({kTaro1, kTaro2, {'>', QStringLiteral("Taro"), QStringLiteral("2006/06/14 07:00:00"), QStringLiteral("c")}}, Date);
        LogGridModel g(m);
        // Rows come from the day node's list, so the grid starts in the model's date order.
        g.setRows(m.listed({Level::Day, QString(), QStringLiteral("20060614")}));
        for (int c : clicks)
            g.titleClicked(c);
        QFETCH(QString, title3);
        QCOMPARE(g.title(3), title3);
        QFETCH(QList<qint32>, rows);
        QCOMPARE(numbers(g.rows()), rows);
    }

    void cells()
    {
        const Model m = modelOf({{'<', QStringLiteral("Hana"), QStringLiteral("2006/07/02 10:11:12"), QStringLiteral("一行目\n二行目")}}, Date);
        LogGridModel g(m);
        g.setRows({0});
        // Column 0 is the record number, 2 is the direction word and 3 the timestamp. In column 4
        // the newline becomes a space and the text ends with two spaces.
        QCOMPARE((QStringList {g.cellText(0, 0), g.cellText(0, 1), g.cellText(0, 2), g.cellText(0, 3), g.cellText(0, 4)}),
                 (QStringList {"1", "Hana", "From", "2006/07/02 10:11:12", "一行目 二行目  "}));
        QCOMPARE(g.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("名前"));
    }

    void quoteRoles_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("role");
        // The role depends on how many '>' start the line: an odd count gives OddQuote and an even
        // count gives EvenQuote, so three is odd again.
        QTest::newRow(">") << ">引用" << int(MessageDisplay::Role::OddQuote);
        QTest::newRow(">>") << ">>引用の引用" << int(MessageDisplay::Role::EvenQuote);
        QTest::newRow(">>>") << ">>>" << int(MessageDisplay::Role::OddQuote);
        // A blank before the '>' makes the line plain text.
        QTest::newRow("blank before >") << " >引用" << int(MessageDisplay::Role::Text);
        QTest::newRow("plain") << "本文" << int(MessageDisplay::Role::Text);
    }
    void quoteRoles()
    {
        QFETCH(QString, line);
        QFETCH(int, role);
        QCOMPARE(int(MessageDisplay::quoteRole(line)), role);
    }

    void headerBlock_data()
    {
        QTest::addColumn<char>("dir");
        QTest::addColumn<QString>("who");
        QTest::newRow("incoming names the sender") << '<' << "送信者　：Hana";
        QTest::newRow("outgoing names the addressees") << '>' << "受信者　：Hana";
    }
    // Incoming records name the sender and outgoing ones the addressees; the rest of the header is
    // the same for both.
    void headerBlock()
    {
        QFETCH(char, dir);
        const QByteArray bytes = logBytes({{dir, QStringLiteral("Hana"), QStringLiteral("2006/07/02 10:11:12"), QStringLiteral("本文\n>引用")}});
        const MessageLog::ParseResult r = MessageLog::parse(bytes);
        const QList<MessageDisplay::Run> runs = MessageDisplay::runs(r.records, 0);
        const QString stars(39, u'*');
        QFETCH(QString, who);
        // The first run is the whole header: a line of 39 stars, the who line, the date line and
        // the stars again, each ending in CRLF.
        QCOMPARE(runs.first().text, stars + "\r\n" + who + "\r\n送信日時：2006/07/02 10:11:12\r\n" + stars + "\r\n");
        QStringList texts;
        for (const auto& run : runs.mid(1))
            texts.append(run.text);
        // After the header comes a blank line, one run per body line (the quote line separate),
        // and a closing blank line.
        QCOMPARE(texts, (QStringList {"\r\n", "本文\r\n", ">引用\r\n", "\r\n"}));
    }
};

// Checks MessageSearch on parsed records: how conditions are joined, the width and case folding,
// and the date boxes.
class TestSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void search_data()
    {
        QTest::addColumn<MessageSearch::Conditions>("c");
        QTest::addColumn<QList<qint32>>("found");
        // The range is a single day. It takes record 3 from the trash and its 23:59:59 time, and
        // leaves out record 2 on the 15th.
        MessageSearch::Conditions day;
        day.soushinbi = true;
        day.dateFrom = day.dateTo = QStringLiteral("20060614");
        QTest::newRow("one day, trash included") << day << QList<qint32> {1, 3};
        // The addressee text matches nobody. The sender text "hana" still finds "Hanako" because
        // matching ignores case and takes part of a name.
        MessageSearch::Conditions orSender;
        orSender.orJoin = true;
        orSender.atesaki = orSender.sashidashi = true;
        orSender.atesakiText = QStringLiteral("誰もいない");
        orSender.sashidashiText = QStringLiteral("hana");
        QTest::newRow("または: sender alone matches") << orSender << QList<qint32> {2};
        MessageSearch::Conditions andBoth = orSender;
        andBoth.orJoin = false;
        QTest::newRow("かつ: both must match") << andBoth << QList<qint32>();
        // Full-width ＡＢＣ folds to the same text as "abc" in record 1.
        MessageSearch::Conditions wide;
        wide.honbun = true;
        wide.honbunText = QStringLiteral("ＡＢＣ");
        QTest::newRow("full-width letters find half-width in any case") << wide << QList<qint32> {1};
        // Half-width kana with a separate voiced mark finds the full-width ガイシュツ in record 2.
        MessageSearch::Conditions kana;
        kana.honbun = true;
        kana.honbunText = QStringLiteral("ｶﾞｲｼｭﾂ");
        QTest::newRow("half-width katakana finds full-width") << kana << QList<qint32> {2};
        // The body box is ticked but its text is left empty, which matches all three records, the
        // trashed one too.
        MessageSearch::Conditions empty;
        empty.honbun = true;
        QTest::newRow("empty text is in every record") << empty << QList<qint32> {1, 2, 3};
    }
    void search()
    {
        QFETCH(MessageSearch::Conditions, c);
        // Record 1 is sent to Taro, record 2 received from Hanako, and record 3 sent to Jiro in
        // the trash on the same day as record 1.
        const MessageLog::ParseResult r = MessageLog::parse(logBytes(
            {{'>', QStringLiteral("Taro"), QStringLiteral("2006/06/14 09:00:00"), QStringLiteral("abc の件")},
             {'<', QStringLiteral("Hanako"), QStringLiteral("2006/06/15 09:00:00"), QStringLiteral("ガイシュツです")},
             {'>', QStringLiteral("Jiro"), QStringLiteral("2006/06/14 23:59:59"), QStringLiteral("x"), true}}));
        QFETCH(QList<qint32>, found);
        QCOMPARE(numbers(MessageSearch::search(r.records, c)), found);
    }

    void foldAgreesWithNfkcAndCaseFolding()
    {
        // The fast walk must give what full compatibility folding gives.
        QStringList samples;
        // Every character from U+FF01 to U+FF9F, alone and followed by each half-width voiced or
        // semi-voiced sound mark (U+FF9E, U+FF9F), so that combining pairs are covered.
        for (char16_t c = 0xFF01; c <= 0xFF9F; ++c) {
            samples.append(QString(QChar(c)));
            samples.append(QString(QChar(c)) + QChar(0xFF9E));
            samples.append(QString(QChar(c)) + QChar(0xFF9F));
        }
        // The mixed strings add ASCII, a full-width tilde and space, a leading lone sound mark,
        // and a circled digit.
        samples += {QStringLiteral("ABCxyz 09"), QStringLiteral("会議は15:00～16:00　です。"), QStringLiteral("ﾞ先頭"),
                    QStringLiteral("Ａｂｃ①ｶﾞ")};
        for (const QString& s : samples)
            QCOMPARE(MessageSearch::fold(s), s.normalized(QString::NormalizationForm_KC).toCaseFolded());
    }

    void dateBoxes_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result"); // empty: refused
        // A month is written back with two digits, so "6" becomes "06".
        QTest::newRow("month 6 written back 06") << int(MessageSearch::DateBox::FromMonth) << "6" << "06";
        QTest::newRow("month 13 refused") << int(MessageSearch::DateBox::ToMonth) << "13" << "";
        // Month 0 passes, with only the upper bound checked, while 13 is refused.
        QTest::newRow("month 0 allowed") << int(MessageSearch::DateBox::FromMonth) << "0" << "00";
        QTest::newRow("day 32 refused") << int(MessageSearch::DateBox::ToDay) << "32" << "";
        QTest::newRow("year below 1000 refused") << int(MessageSearch::DateBox::FromYear) << "999" << "";
        QTest::newRow("not a number") << int(MessageSearch::DateBox::FromDay) << "1a" << "";
        // Only ASCII digits count; a full-width "１" is refused like a letter.
        QTest::newRow("full-width digits refused") << int(MessageSearch::DateBox::FromDay) << "１" << "";
    }
    void dateBoxes()
    {
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        // nullopt means refused; value_or maps it to an empty string, which is how the result
        // column marks a refusal.
        const std::optional<QString> r = MessageSearch::checkDateBox(MessageSearch::DateBox(box), typed);
        QCOMPARE(r.value_or(QString()), result);
    }
};

// Drives the real window through Viewer: tree selection, grid and pane, popup menu, splitter, busy
// close, locked logs, rebuilds after the file changes, and the search dialog.
class TestViewerWindow : public QObject
{
    Q_OBJECT

    struct Viewer {
        // Gives the window its context, settings and ini file, and records every message box
        // shown, which tests read through box().
        TestUser user;
        FakeMainHost host;
        // A QPointer, so a test can see the window delete itself on close;
        // closeWhileBusyWaitsForThePass waits for it to become null.
        QPointer<frmMsgView> w;
        QString path;

        // The log file is written and its path stored in the ini file before the window is built.
        // Nothing is loaded until open().
        explicit Viewer(const QByteArray& bytes)
        {
            user.loadSettings();
            path = QDir(user.folder()).filePath(QStringLiteral("msglog.txt"));
            Fs::writeBytes(path, bytes);
            user.ctx().iniFile().store(32, path);
            w = new frmMsgView(user.ctx(), host);
        }
        // If the window has already deleted itself, the pointer is null and the delete does
        // nothing.
        ~Viewer() { delete w.data(); }
        void open()
        {
            // Form_Load runs before show, so the tree and title are ready when the window first
            // appears.
            w->Form_Load();
            w->show();
        }
        QTreeWidgetItem* node(const QString& text) const
        {
            // The first exact match anywhere in the tree, or null when no node has that text;
            // value(0) gives null for an empty list.
            const QList<QTreeWidgetItem*> found = control<QTreeWidget>(w, "TreeView1")->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
            return found.value(0);
        }
        void click(const QString& text) const
        {
            // A missing node fails the test with its text in the message, instead of crashing on
            // null.
            QTreeWidgetItem* i = node(text);
            QVERIFY2(i, qPrintable(text));
            // Tests rely on this change of current item to refill the grid, as a user's click
            // would.
            control<QTreeWidget>(w, "TreeView1")->setCurrentItem(i);
        }
        void selectRow(int row) const
        {
            auto* g = control<QTableView>(w, "DataGrid1");
            // Selects through column 1 of the given row, and the tests then expect the pane to
            // show that row's record.
            g->setCurrentIndex(g->model()->index(row, 1));
        }
        QString pane() const { return control<QTextEdit>(w, "txtMsg")->toPlainText(); }
    };

private Q_SLOTS:
    void opensOnTheDateTreeAndShowsAMessage()
    {
        // Hana's text has markup, a quote, a quote of a quote, and an indented '>' line, to check
        // both escaping and quote colours.
        Viewer v(logBytes({kTaro1, {'<', QStringLiteral("Hana"), QStringLiteral("2006/06/14 10:00:00"),
                                    QStringLiteral("<img src=x> と <a href=y>リンク</a>\n>引用\n>>再引用\n >字下げ")}}));
        v.open();
        // Loading pauses the host once; closing resumes it (see splitterStopsAtTheEdgeAndIsSaved).
        QCOMPARE(v.host.paused, 1);
        QCOMPARE(v.w->windowTitle(), QStringLiteral("メッセージビューワ"));
        QCOMPARE(control<QComboBox>(v.w, "cboTVSort")->currentText(), QStringLiteral("日付,名前順"));
        QVERIFY(v.node(QStringLiteral("14日(水)"))->isExpanded());
        v.click(QStringLiteral("Hana"));
        // The clicked node is Hana under 14 June, in the date,name tree that is open by default.
        QCOMPARE(v.w->currentNodeKey().text(), QStringLiteral("YMD20060614Hana"));
        QCOMPARE(v.w->grid().rowCount(), 1);
        v.selectRow(0);
        // The only grid row is Hana's, which is record number 2 in the file.
        QCOMPARE(v.w->shownRecord(), 2);
        // Markup from another person's message is shown as written.
        QVERIFY(v.pane().contains(QStringLiteral("<img src=x> と <a href=y>リンク</a>")));
        // Quote colours by line.
        const Settings& s = v.user.ctx().settings();
        QTextDocument* doc = control<QTextEdit>(v.w, "txtMsg")->document();
        // Takes the first text block that starts with the prefix and returns the colour of its
        // first fragment. It returns an invalid QColor when no block matches, which fails the
        // comparison.
        const auto colourOf = [&](const QString& start) {
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
                if (b.text().startsWith(start))
                    return b.begin().fragment().charFormat().foreground().color();
            return QColor();
        };
        // Each line type is expected in the colour its setting gives.
        QCOMPARE(colourOf(QStringLiteral("送信者　：")), SystemColors::fromSetting(s.intValue(101)));
        QCOMPARE(colourOf(QStringLiteral(">引用")), SystemColors::fromSetting(s.intValue(96)));
        QCOMPARE(colourOf(QStringLiteral(">>再引用")), SystemColors::fromSetting(s.intValue(97)));
        QCOMPARE(colourOf(QStringLiteral(" >字下げ")), SystemColors::fromSetting(s.intValue(95)));

        // The same row again does not draw the pane again.
        control<QTextEdit>(v.w, "txtMsg")->setPlainText(QStringLiteral("marker"));
        // Calling the selection handler again for the same row leaves the marker text alone.
        v.w->DataGrid1_SelChange();
        QCOMPARE(v.pane(), QStringLiteral("marker"));

        // A year node empties grid and pane.
        v.click(QStringLiteral("2006年"));
        // A year lists no records, so the grid empties, the pane clears and shownRecord goes to
        // -1.
        QCOMPARE(v.w->grid().rowCount(), 0);
        QVERIFY(v.pane().isEmpty());
        QCOMPARE(v.w->shownRecord(), -1);
    }

    void titleClickKeepsTheShownMessageSelected()
    {
        Viewer v(logBytes({kTaro1, kTaro2}));
        v.open();
        // Index Date is the tree without persons, so the day node lists both of Taro's records.
        control<QComboBox>(v.w, "cboTVSort")->setCurrentIndex(Date);
        v.click(QStringLiteral("14日(水)"));
        v.selectRow(0); // record 2, 08:00
        QCOMPARE(v.w->shownRecord(), 2);
        v.w->DataGrid1_TitleClick(3);
        v.w->DataGrid1_TitleClick(3);
        QCOMPARE(v.w->grid().headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("送受信日時 ▼"));
        // After the second click sorts descending, record 2 (08:00) moves from row 0 to row 1 and
        // stays the only selection.
        QCOMPARE(v.w->selectedRecords(), QList<qint64> {2});
        QCOMPARE(control<QTableView>(v.w, "DataGrid1")->currentIndex().row(), 1);
    }

    void popupItemsFollowTheNodeOnceWired_data()
    {
        QTest::addColumn<bool>("wired");
        QTest::addColumn<bool>("trashNode");
        // The popup items are only enabled when the matching request signal has a receiver.
        QTest::addColumn<QList<bool>>("enabled"); // 元に戻す, ゴミ箱へ, 完全に削除
        // With no receivers all three stay disabled, even on the trash node.
        QTest::newRow("nothing wired") << false << true << QList<bool> {false, false, false};
        QTest::newRow("trash node") << true << true << QList<bool> {true, false, true};
        QTest::newRow("date node") << true << false << QList<bool> {false, true, false};
    }
    void popupItemsFollowTheNodeOnceWired()
    {
        QFETCH(bool, wired);
        QFETCH(bool, trashNode);
        QFETCH(QList<bool>, enabled);
        // Jiro's record is in the trash, so both the trash node and Taro's node list one row.
        Viewer v(logBytes({kTaro1, {'>', QStringLiteral("Jiro"), QStringLiteral("2006/06/13 09:00:00"), QStringLiteral("t"), true}}));
        int trash = 0, purge = 0, restore = 0;
        if (wired) {
            QObject::connect(v.w, &frmMsgView::moveToTrashRequested, [&] { ++trash; });
            QObject::connect(v.w, &frmMsgView::purgeRequested, [&] { ++purge; });
            QObject::connect(v.w, &frmMsgView::restoreRequested, [&] { ++restore; });
        }
        v.open();
        v.click(trashNode ? QStringLiteral("ごみ箱") : QStringLiteral("Taro"));
        v.selectRow(0);
        // Showing the popup sets the enabled state of its items, which is read while the menu is
        // open.
        v.w->showPopup(QPoint(0, 0));
        QCOMPARE((QList<bool> {control<QAction>(v.w, "mnuPopModosu")->isEnabled(), control<QAction>(v.w, "mnuPopGomi")->isEnabled(),
                               control<QAction>(v.w, "mnuPopGomi2")->isEnabled()}),
                 enabled);
        control<QMenu>(v.w, "mnuPop")->close();
        auto* grid = control<QTableView>(v.w, "DataGrid1");
        // Delete and Backspace together must fire each enabled request exactly once and no
        // disabled one.
        QTest::keyClick(grid, Qt::Key_Delete);
        QTest::keyClick(grid, Qt::Key_Backspace);
        QCOMPARE((QList<int> {restore, trash, purge}),
                 (QList<int> {int(enabled[0]), int(enabled[1]), int(enabled[2])}));
    }

    void splitterStopsAtTheEdgeAndIsSaved()
    {
        Viewer v(logBytes({kTaro1}));
        v.open();
        auto* bar = control<QFrame>(v.w, "Image1");
        // The event's local position is mapped from the global point, so moves far past the window
        // edge still reach the bar.
        const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent e(type, bar->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
            QApplication::sendEvent(bar, &e);
        };
        const QPoint start = bar->mapToGlobal(QPoint(1, 10));
        // Pressing on the bar shows Picture1 for the length of the drag.
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(control<QFrame>(v.w, "Picture1")->isVisible());
        // A move of 5000 pixels to the left goes far past any edge; the bar must stop at 100 twips
        // instead.
        send(QEvent::MouseMove, start - QPoint(5000, 0), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start - QPoint(5000, 0), Qt::LeftButton, Qt::NoButton);
        QVERIFY(!control<QFrame>(v.w, "Picture1")->isVisible());
        QCOMPARE(bar->x(), Twips::toPixels(100));
        v.w->close();
        QCOMPARE(v.host.resumed, 1);
        Settings& s = v.user.ctx().settings();
        // The setting is cleared and the ini file read back, so the final check only passes if
        // closing wrote the position. It compares in pixels, so any twip value that maps to the
        // same pixel passes.
        s.setInt(91, 0);
        QVERIFY(v.user.ctx().iniFile().Inifile_Read());
        QCOMPARE(Twips::toPixels(s.intValue(91)), Twips::toPixels(100));
    }

    // A long pass lets events run by the clock, a few times a second, not
    // once per line: the timers of the windows fire and the bar moves.
    void progressLetsEventsRunByTime()
    {
        // The progress bar gets a visible owner, as it has in the viewer.
        QWidget owner;
        owner.show();
        int ticks = 0;
        // A zero-interval timer counts the times the event loop runs while the bar steps.
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        frmBar bar(&owner, QStringLiteral("メッセージを読み込んでいます．．．"), 1000000);
        QCOMPARE(bar.windowTitle(), QStringLiteral("メッセージを読み込んでいます．．．"));
        // Ticks from before the stepping are dropped, so only events run by the bar are counted.
        ticks = 0;
        QElapsedTimer clock;
        clock.start();
        qint64 steps = 0;
        // Steps for 200 ms; the modulo keeps each value below the bar's maximum of 1000000.
        while (clock.elapsed() < 200)
            bar.step(++steps % 1000000);
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(bar.servicedRounds() >= 2, qPrintable(QString::number(bar.servicedRounds())));
        // Events may run at most once per 30 ms (plus one), and there must be over 100 steps per
        // round. This shows the bar gives way to events by the clock, not once per step.
        QVERIFY(bar.servicedRounds() <= elapsed / 30 + 1);
        QVERIFY(steps > 100 * bar.servicedRounds());
        QVERIFY(ticks >= 1);
        QVERIFY(control<QProgressBar>(&bar, "pgb1")->value() > 0);
    }

    void closeWhileBusyWaitsForThePass()
    {
        Viewer v(logBytes({kTaro1}));
        v.open();
        // While busy, a close request is turned down: the window stays open and the host is not
        // resumed.
        v.w->setBusy(true);
        v.w->close();
        QVERIFY(v.w && v.w->isVisible());
        QCOMPARE(v.host.resumed, 0);
        v.w->setBusy(false);
        // Once the busy flag clears, the held close goes ahead and the window deletes itself;
        // QTRY_VERIFY keeps running events until the pointer goes null.
        QTRY_VERIFY(!v.w);
        QCOMPARE(v.host.resumed, 1);
    }

    void lockedLog_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("boxes");
        // The typed password has blanks around it, and it still matches after trimming.
        QTest::newRow("right password") << "pw" << " pw " << false << true << QStringList();
        // An empty password with an empty box opens the log.
        QTest::newRow("empty password, empty box") << "" << "" << false << true << QStringList();
        QTest::newRow("wrong password") << "pw" << "px" << false << false
                                        << QStringList {"パスワードが暗号化された時のものと違います\n正しいパスワードを入力してください"};
        // Cancel shows no message box and no records.
        QTest::newRow("cancelled") << "pw" << "" << true << false << QStringList();
    }
    void lockedLog()
    {
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(bool, cancel);
        QFETCH(bool, shown);
        Viewer v(lockedBytes({kTaro1, kTaro2}, password));
        // The handler is registered before open, so it answers the password dialog that the load
        // shows. It stays active as long as the ModalWait lives.
        const ModalWait pass = whenModal<frmPass2>([&](frmPass2* p) {
            // In this mode the confirmation box is hidden.
            QVERIFY(!control<QLineEdit>(p, "txtPass2")->isVisibleTo(p));
            control<QLineEdit>(p, "txtPass1")->setText(typed);
            control<QPushButton>(p, cancel ? "cmdCancel" : "cmdOK")->click();
        });
        v.open();
        QFETCH(QStringList, boxes);
        QCOMPARE(v.user.box().texts(), boxes);
        QCOMPARE(v.w->windowTitle(), QStringLiteral("メッセージビューワ（暗号化ファイル）"));
        // A wrong password or a cancel still opens the window under the locked title, only with no
        // records.
        QCOMPARE(v.w->log().size(), shown ? 2 : 0);
        QCOMPARE(bool(v.node(QStringLiteral("Taro"))), shown);
        // The trash node is built even when no records are shown.
        QVERIFY(v.node(QStringLiteral("ごみ箱")));
        if (shown) {
            // A rebuild does not ask again for the password it already has.
            v.w->rebuild();
            QCOMPARE(v.w->log().size(), 2);
        }
    }

    // In SetPassword mode OK needs both boxes to match after trimming.
    void setPasswordModeWantsTheConfirmation()
    {
        TestUser u;
        frmPass2 p(u.box(), frmPass2::SetPassword);
        control<QLineEdit>(&p, "txtPass1")->setText(QStringLiteral("abc"));
        control<QLineEdit>(&p, "txtPass2")->setText(QStringLiteral("abd"));
        p.cmdOK_Click();
        // On a mismatch, a box with that title is shown, both fields are cleared and the dialog is
        // not accepted.
        QCOMPARE(u.box().shown().last().title, QStringLiteral("確認用パスワードが違います"));
        QVERIFY(control<QLineEdit>(&p, "txtPass1")->text().isEmpty());
        QVERIFY(control<QLineEdit>(&p, "txtPass2")->text().isEmpty());
        QCOMPARE(p.result(), 0);
        // " abc" and "abc " are equal after trimming, so the dialog is accepted and gives "abc".
        control<QLineEdit>(&p, "txtPass1")->setText(QStringLiteral(" abc"));
        control<QLineEdit>(&p, "txtPass2")->setText(QStringLiteral("abc "));
        p.cmdOK_Click();
        QCOMPARE(p.result(), int(QDialog::Accepted));
        QCOMPARE(p.password(), QStringLiteral("abc"));
    }

    void damagedLogGivesOneBoxAndACount()
    {
        QStringList lines;
        // Five records that each have a letter in the month of their date.
        for (int k = 0; k < 5; ++k)
            lines += {QStringLiteral("送信者：Taro 2006/0x/14 10:20:30"), QString(), MessageLog::separator()};
        Viewer v(TextFile::joinLines(lines));
        v.open();
        // Only the first bad record gets its own box, with its record number and the line's text.
        // The other four are counted in a second box.
        QCOMPARE(v.user.box().texts(),
                 (QStringList {"hizuke error!(1レコード目 内容＝送信者：Taro 2006/0x/14 10:20:30)",
                               "ほかに 4 件の日付エラーがあります（読み飛ばしました）"}));
    }

    // Each rebuild reads the lock state from the file again, so a window first opened on a plain
    // log can later find it locked, and the other way round.
    void lockStateIsReadFromTheFileAtEveryLoad()
    {
        Viewer v(logBytes({kTaro1}));
        v.open();
        QCOMPARE(v.w->lockedLog(), false);
        // Another copy locks the log; the next rebuild sees it.
        Fs::writeBytes(v.path, lockedBytes({kTaro1}, QStringLiteral("pw")));
        // The handler answers the password dialog that the rebuild shows once the file is locked.
        const ModalWait pass = whenModal<frmPass2>([](frmPass2* p) {
            control<QLineEdit>(p, "txtPass1")->setText(QStringLiteral("pw"));
            control<QPushButton>(p, "cmdOK")->click();
        });
        v.w->rebuild();
        QCOMPARE(v.w->lockedLog(), true);
        QCOMPARE(v.w->log().size(), 1);
        // And unlocks it again.
        Fs::writeBytes(v.path, logBytes({kTaro1, kTaro2}));
        // Back on a plain file, the title loses the locked suffix and both records load.
        v.w->rebuild();
        QCOMPARE(v.w->lockedLog(), false);
        QCOMPARE(v.w->windowTitle(), QStringLiteral("メッセージビューワ"));
        QCOMPARE(v.w->log().size(), 2);
    }

    void rebuildReselectsTheNodeInSortedOrder()
    {
        Viewer v(logBytes({kTaro1, kTaro2}));
        v.open();
        v.click(QStringLiteral("Taro"));
        // The appended record is 07:00 on the same day, earlier than both existing ones.
        Fs::appendBytes(v.path, logBytes({{'>', QStringLiteral("Taro"), QStringLiteral("2006/06/14 07:00:00"), QStringLiteral("c")}}));
        v.w->rebuild();
        // After the rebuild, the same node key is selected again. The grid lists all three records
        // in time order and the tree's current item is Taro again.
        QCOMPARE(v.w->currentNodeKey().text(), QStringLiteral("YMD20060614Taro"));
        QCOMPARE(numbers(v.w->grid().rows()), (QList<qint32> {3, 2, 1}));
        QCOMPARE(control<QTreeWidget>(v.w, "TreeView1")->currentItem()->text(0), QStringLiteral("Taro"));
    }

    void search_data()
    {
        // Steps type into a box ("box=text", an empty text clears it), tick a box ("tick:box"), or
        // pick the cboAndOr1 index ("join:1").
        QTest::addColumn<QStringList>("steps"); // "box=text", "tick:box", "join:1", "search"
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QList<qint32>>("rows");
        QTest::addColumn<QStringList>("after"); // "box=text" or "box:checked"/"box:unchecked"
        // Both bounds on 14 June 2006 find Taro's two records, in rows 2 then 1. Hana's trashed
        // record from 2 July is left out.
        QTest::newRow("one day") << QStringList {"tick:chkSoushinbi", "txtNenFrom=2006", "txtGetsuFrom=06", "txtNichiFrom=14",
                                                 "txtNenTo=2006", "txtGetsuTo=06", "txtNichiTo=14"}
                                 << QStringList() << "2件のメッセージが見つかりました" << QList<qint32> {2, 1} << QStringList();
        // Only a lower month bound is given, so all three records match, the trashed one too, and
        // the box then reads "06".
        QTest::newRow("month 6 written back as 06")
            << QStringList {"tick:chkSoushinbi", "txtGetsuFrom=6"} << QStringList() << "3件のメッセージが見つかりました"
            << QList<qint32> {2, 1, 3} << QStringList {"txtGetsuFrom=06"};
        // Month 13 shows a message box and resets the box to 12, and the search does not run.
        QTest::newRow("month 13 refused and reset")
            << QStringList {"tick:chkSoushinbi", "txtGetsuTo=13"} << QStringList {"正しい数値を入力してください"} << ""
            << QList<qint32>() << QStringList {"txtGetsuTo=12"};
        // A start year after the end year is refused with a message box, and the start box keeps
        // 2007.
        QTest::newRow("from after to") << QStringList {"tick:chkSoushinbi", "txtNenFrom=2007", "txtNenTo=2006"}
                                       << QStringList {"送信日のFROMよりTOの方が小さい値になっています"} << ""
                                       << QList<qint32>() << QStringList {"txtNenFrom=2007"};
        QTest::newRow("nothing ticked") << QStringList()
                                        << QStringList {"検索条件が指定されていません\n検索条件を指定して、再度検索してください"}
                                        << "" << QList<qint32>() << QStringList();
        // Typing into a text box ticks its check box. Choosing または in cboAndOr1 also sets
        // cboAndOr0 and cboAndOr2. Full-width ＨＡＮＡ finds Hana's trashed record 3.
        QTest::newRow("または finds a sender alone")
            << QStringList {"txtAtesaki=誰もいない", "txtSashidashi=ＨＡＮＡ", "join:1"} << QStringList()
            << "1件のメッセージが見つかりました" << QList<qint32> {3}
            << QStringList {"chkAtesaki:checked", "chkSashidashi:checked", "cboAndOr0=または", "cboAndOr2=または"};
        // Typing text and then clearing the body box unticks it again, so nothing is left to
        // search for.
        QTest::newRow("clearing 本文 unticks it")
            << QStringList {"txtHonbun=件", "txtHonbun="} << QStringList {"検索条件が指定されていません\n検索条件を指定して、再度検索してください"}
            << "" << QList<qint32>() << QStringList {"chkHonbun:unchecked"};
    }
    void search()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, after);
        // Records 1 and 2 are Taro's on 14 June; record 3 is Hana's in the trash on 2 July.
        Viewer v(logBytes({kTaro1, kTaro2, {'<', QStringLiteral("Hana"), QStringLiteral("2006/07/02 10:00:00"), QStringLiteral("y"), true}}));
        v.open();
        // Taro is selected first, so a test can tell a search that replaced the node from one that
        // left it selected.
        v.click(QStringLiteral("Taro"));
        frmKensaku k(v.user.ctx(), v.host, *v.w);
        for (const QString& step : steps) {
            if (step.startsWith(u"tick:")) {
                control<QCheckBox>(&k, step.mid(5))->setChecked(true);
            } else if (step.startsWith(u"join:")) {
                auto* c = control<QComboBox>(&k, "cboAndOr1");
                c->setCurrentIndex(step.mid(5).toInt());
                // setCurrentIndex does not emit activated, so the signal a user's choice would
                // send is emitted by hand.
                Q_EMIT c->activated(c->currentIndex());
            } else {
                const QString name = step.section(u'=', 0, 0);
                auto* e = control<QLineEdit>(&k, name);
                // Selecting all first makes the insert or the Backspace replace the whole box.
                e->selectAll();
                if (step.section(u'=', 1).isEmpty())
                    QTest::keyClick(e, Qt::Key_Backspace);
                else
                    e->insert(step.section(u'=', 1)); // as an input method commits it
            }
        }
        // Boxes shown while typing are cleared, so only those raised by the search itself are
        // compared.
        v.user.box().clear();
        // Return in the body box starts the search.
        QTest::keyClick(control<QLineEdit>(&k, "txtHonbun"), Qt::Key_Return);
        QFETCH(QStringList, boxes);
        QCOMPARE(v.user.box().texts(), boxes);
        QFETCH(QString, result);
        QCOMPARE(control<QLabel>(&k, "lblKekka")->text(), result);
        if (!result.isEmpty()) {
            QFETCH(QList<qint32>, rows);
            QCOMPARE(numbers(v.w->grid().rows()), rows);
            // A search that finds records fills the grid and leaves no tree node selected.
            QVERIFY(v.w->currentNodeKey().isNone());
        } else {
            // A refused search leaves Taro's node selected.
            QCOMPARE(v.w->currentNodeKey().text(), QStringLiteral("YMD20060614Taro"));
        }
        for (const QString& a : after) {
            // Entries with a colon check a check box; the others compare a combo box's text or a
            // line edit's text.
            if (a.contains(u':'))
                QCOMPARE(control<QCheckBox>(&k, a.section(u':', 0, 0))->isChecked(), a.endsWith(u":checked"));
            else if (a.startsWith(u"cbo"))
                QCOMPARE(control<QComboBox>(&k, a.section(u'=', 0, 0))->currentText(), a.section(u'=', 1));
            else
                QCOMPARE(control<QLineEdit>(&k, a.section(u'=', 0, 0))->text(), a.section(u'=', 1));
        }
    }
};

// Runs the four test classes in this one executable.
PORLUNE_TEST_MAIN(TestLogView, TestGridAndDisplay, TestSearch, TestViewerWindow)

#include "tst_msgview.moc"
