// The flatextract benchmark's anchor: reads each file named on the command
// line once, from start to end, in 64 KB blocks, and does nothing else.
// It links the same libraries as the extractor, so both pay the same cost
// to start.

#include <QFile>

int main(int argc, char** argv)
{
    static char block[64 * 1024];
    for (int i = 1; i < argc; ++i) {
        QFile file(QFile::decodeName(argv[i]));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return 1;
        while (file.read(block, sizeof block) > 0) {}
    }
    return 0;
}
