// A peer of the export tests, built where the build finds it: opens a
// vocabulary file with KDE's vocabulary document library, libkeduvocdocument
// (the library KWordQuiz and Parley open their files with), and prints each entry's translations as the library read them, a
// line an entry, its texts in UTF-8 split by tabs:
//   read_vocabulary FILE [DELIMITER]
// DELIMITER is the delimiter of a CSV file (a tab unless given).
#include <KEduVocDocument>
#include <KEduVocExpression>
#include <KEduVocLesson>
#include <KEduVocTranslation>

#include <QCoreApplication>
#include <QUrl>

#include <cstdio>

namespace {

void print_entries(KEduVocContainer *container, int translations) {
    for (KEduVocExpression *entry : container->entries(KEduVocContainer::Recursive)) {
        for (int t = 0; t < translations; ++t)
            std::printf("%s%s", t > 0 ? "\t" : "", entry->translation(t)->text().toUtf8().constData());
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: read_vocabulary FILE [DELIMITER]\n");
        return 2;
    }
    KEduVocDocument doc;
    doc.setCsvDelimiter(QString::fromUtf8(argc > 2 ? argv[2] : "\t"));
    const KEduVocDocument::ErrorCode opened = doc.open(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])), KEduVocDocument::FileIgnoreLock);
    if (opened != KEduVocDocument::NoError) {
        std::fprintf(stderr, "read_vocabulary: %s: %s\n", argv[1], KEduVocDocument::errorDescription(opened).toUtf8().constData());
        return 1;
    }
    print_entries(doc.lesson(), doc.identifierCount());
    return 0;
}
