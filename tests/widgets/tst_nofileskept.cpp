// What the program leaves behind: nothing but the exports asked for. The test runs
// with HOME and XDG_CONFIG_HOME pointed at empty folders, first the program itself,
// then, in this process set up as the program sets itself up (NoFilesKept::apply),
// the grids' exports through the file dialog.
#include "support/ModalWatcher.h"
#include "widgets/GridActions.h"
#include "widgets/NoFilesKept.h"

#include <QAction>
#include <QDirIterator>
#include <QFileDialog>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// Every file and folder below path, relative to it.
QStringList contentsOf(const QString &path)
{
    QStringList found;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(path).relativeFilePath(it.next());
    found.sort();
    return found;
}

QString limitLine(const QString &limits, const QString &name)
{
    for (const QString &line : limits.split(u'\n')) {
        if (line.startsWith(name))
            return line.simplified();
    }
    return {};
}

} // namespace

class TestNoFilesKept : public QObject
{
    Q_OBJECT

public:
    TestNoFilesKept(const QString &home, const QString &config)
        : m_home(home)
        , m_config(config)
    {
    }

private slots:
    // In this order: the program is started while this process still makes core files.
    void theProgramMakesNoCoreFileAndNoFile();
    void thisProcessSetUpAsTheProgram();
    void exportWritesOnlyTheExport_data();
    void exportWritesOnlyTheExport();

private:
    QString m_home;
    QString m_config;
};

void TestNoFilesKept::theProgramMakesNoCoreFileAndNoFile()
{
    rlimit ours{};
    QCOMPARE(getrlimit(RLIMIT_CORE, &ours), 0);
    QProcess program;
    // Core files as large as this process may allow, so that only the program turns
    // them off.
    program.setChildProcessModifier([limit = ours.rlim_max] {
        const rlimit wanted{limit, limit};
        setrlimit(RLIMIT_CORE, &wanted);
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PROGRAM), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    const QString limits = QStringLiteral("/proc/%1/limits").arg(program.processId());
    const auto coreLimit = [&] {
        QFile file(limits);
        return file.open(QIODevice::ReadOnly)
                   ? limitLine(QString::fromLatin1(file.readAll()),
                               QStringLiteral("Max core file size"))
                   : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(coreLimit(), QStringLiteral("Max core file size 0 0 bytes"),
                              20000);
    program.kill();
    program.waitForFinished();
    QCOMPARE(contentsOf(m_home), QStringList());
    QCOMPARE(contentsOf(m_config), QStringList());
}

void TestNoFilesKept::thisProcessSetUpAsTheProgram()
{
    NoFilesKept::apply();
    rlimit core{};
    QCOMPARE(getrlimit(RLIMIT_CORE, &core), 0);
    QCOMPARE(core.rlim_cur, rlim_t(0));
    QCOMPARE(core.rlim_max, rlim_t(0));
    QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

void TestNoFilesKept::exportWritesOnlyTheExport_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("file");   // empty: the dialog is cancelled
    QTest::newRow("CSV") << "actExportCsv" << "grid.csv";
    QTest::newRow("workbook") << "actExportWorkbook" << "grid.xlsx";
    QTest::newRow("cancelled") << "actExportCsv" << "";
}

void TestNoFilesKept::exportWritesOnlyTheExport()
{
    QFETCH(QString, action);
    QFETCH(QString, file);
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("account"), QStringLiteral("amount")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("C0001")));
    QTableView view;
    view.setModel(&model);
    GridActions::attach(&view, [] { return QStringLiteral("grid.csv"); });
    view.show();
    QTemporaryDir exports;
    ModalWatcher watcher;
    watcher.onNext<QFileDialog>([&](QFileDialog *dialog) {
        if (file.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(exports.filePath(file));
        static_cast<QDialog *>(dialog)->accept();   // as the Save button does
    });
    view.findChild<QAction *>(action)->trigger();

    QCOMPARE(contentsOf(exports.path()), file.isEmpty() ? QStringList() : QStringList{file});
    QCOMPARE(contentsOf(m_home), QStringList());
    QCOMPARE(contentsOf(m_config).join(u','), QString());
}

int main(int argc, char *argv[])
{
    // Before the application object reads them.
    QTemporaryDir home;
    QTemporaryDir config;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    TestNoFilesKept test(home.path(), config.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nofileskept.moc"
