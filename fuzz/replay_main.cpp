// Runs the keyed-archive fuzz target without libFuzzer: every input once as it is, then a fixed
// number of mutations of them drawn from a fixed seed, so two runs try the same inputs. The
// test command runs it over the seed corpus (the Fuzz.keyedArchive entry): the target keeps
// building with the rest, and a change that makes a reader crash on a seed or a near copy of
// one fails there. The real search for new inputs is scripts/fuzz-keyed-archive.sh.
//
//   keyed_archive_replay [--mutations N] [--dict FILE] [--crash-to FILE] <file or folder>...
//
// When an input crashes the readers or breaks an invariant, it is written to the --crash-to
// file (default "keyed-archive-crash" in the current folder) before the process ends, so
// `keyed_archive_replay <that file>` or the libFuzzer build shows it again.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#define TOVLIN_HAS_SANITIZER 1
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size);

namespace {

struct Input {
    QString name;
    QByteArray data;
};

// What a crash leaves behind: the input being read, saved with async-signal-safe calls only.
QByteArray current;
std::string crashPath = "keyed-archive-crash";

void saveCurrent() {
    const int fd = ::open(crashPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    qsizetype done = 0;
    while (done < current.size()) {
        const ssize_t n = ::write(fd, current.constData() + done, size_t(current.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    static const char note[] = "keyed_archive_replay: the input that failed is in ";
    (void)!::write(STDERR_FILENO, note, sizeof note - 1);
    (void)!::write(STDERR_FILENO, crashPath.c_str(), crashPath.size());
    (void)!::write(STDERR_FILENO, "\n", 1);
}

void onSignal(int signal) {
    saveCurrent();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void run(const QByteArray& data) {
    current = data;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
}

// libFuzzer's dictionary format: one "token" a line, with \\, \" and \xNN escapes.
std::vector<QByteArray> readDictionary(const QString& path) {
    std::vector<QByteArray> tokens;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "keyed_archive_replay: cannot read the dictionary %s\n", qPrintable(path));
        std::exit(2);
    }
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.size() < 2 || line.front() != '"' || line.back() != '"')
            continue;
        QByteArray token;
        for (qsizetype i = 1; i + 1 < line.size(); ++i) {
            if (line[i] == '\\' && i + 2 < line.size() && line[i + 1] == 'x' && i + 4 < line.size()) {
                token.append(char(line.mid(i + 2, 2).toInt(nullptr, 16)));
                i += 3;
            } else if (line[i] == '\\' && i + 2 < line.size()) {
                token.append(line[++i]);
            } else {
                token.append(line[i]);
            }
        }
        tokens.push_back(token);
    }
    return tokens;
}

// One to four of libFuzzer's simplest changes, on a copy of one input, sometimes joined to
// another: enough to walk past the checks a well-formed seed meets first. std::mt19937's
// sequence is fixed by the standard; its raw output is used (the distributions are not).
class Mutator {
public:
    Mutator(const std::vector<Input>& inputs, std::vector<QByteArray> dictionary)
        : m_inputs(inputs), m_dictionary(std::move(dictionary)) {}

    QByteArray next() {
        QByteArray data = m_inputs[below(m_inputs.size())].data;
        const int steps = 1 + int(below(4));
        for (int step = 0; step < steps; ++step)
            change(data);
        return data;
    }

private:
    size_t below(size_t n) { return n == 0 ? 0 : size_t(m_random() % n); }

    void change(QByteArray& data) {
        const qsizetype size = data.size();
        const auto at = [&](qsizetype extra = 0) { return qsizetype(below(size_t(size + extra))); };
        switch (below(8)) {
        case 0: // flip a bit
            if (size > 0) {
                const qsizetype i = at();
                data[i] = char(data[i] ^ (1 << below(8)));
            }
            break;
        case 1: { // a byte a reader may treat specially
            static const char special[] = {0, 1, 0x0f, 0x10, 0x7f, char(0x80), char(0xff), '<', '>', '$'};
            if (size > 0)
                data[at()] = special[below(sizeof special)];
            break;
        }
        case 2: // cut a piece out
            if (size > 0)
                data.remove(at(), qsizetype(1 + below(16)));
            break;
        case 3: // copy a piece elsewhere
            if (size > 0)
                data.insert(at(1), data.mid(at(), qsizetype(1 + below(32))));
            break;
        case 4: // truncate
            data.truncate(at(1));
            break;
        case 5: // splice the front of this input with the back of another
            if (!m_inputs.empty()) {
                const QByteArray& other = m_inputs[below(m_inputs.size())].data;
                data = data.left(at(1)) + other.mid(qsizetype(below(size_t(other.size() + 1))));
            }
            break;
        case 6: // a token readers look for
            if (!m_dictionary.empty())
                data.insert(at(1), m_dictionary[below(m_dictionary.size())]);
            break;
        default: // a big-endian count or offset pushed to an edge
            if (size >= 2) {
                const qsizetype i = at(-1);
                data[i] = char(below(2) ? 0xff : 0x00);
                data[i + 1] = char(below(2) ? 0xff : 0x01);
            }
            break;
        }
    }

    const std::vector<Input>& m_inputs;
    std::vector<QByteArray> m_dictionary;
    std::mt19937 m_random{58};
};

} // namespace

int main(int argc, char** argv) {
    long mutations = 0;
    QString dictionary;
    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--mutations" && i + 1 < argc) {
            mutations = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--dict" && i + 1 < argc) {
            dictionary = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--crash-to" && i + 1 < argc) {
            crashPath = argv[++i];
        } else if (arg.starts_with("--")) {
            std::fprintf(stderr,
                         "usage: keyed_archive_replay [--mutations N] [--dict FILE] [--crash-to FILE] "
                         "<file or folder>...\n");
            return 2;
        } else {
            paths << QString::fromLocal8Bit(argv[i]);
        }
    }

    std::vector<Input> inputs;
    for (const QString& path : paths) {
        QStringList files{path};
        if (QFileInfo(path).isDir()) {
            files.clear();
            for (const QString& name : QDir(path).entryList(QDir::Files, QDir::Name))
                files << QDir(path).filePath(name);
        }
        for (const QString& name : files) {
            QFile file(name);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "keyed_archive_replay: cannot read %s\n", qPrintable(name));
                return 2;
            }
            inputs.push_back({name, file.readAll()});
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "keyed_archive_replay: no inputs\n");
        return 2;
    }

#ifdef TOVLIN_HAS_SANITIZER
    __sanitizer_set_death_callback(saveCurrent);
#endif
    std::signal(SIGABRT, onSignal);
    std::signal(SIGSEGV, onSignal);
    std::signal(SIGBUS, onSignal);
    std::signal(SIGFPE, onSignal);

    for (const Input& input : inputs)
        run(input.data);
    Mutator mutator(inputs, dictionary.isEmpty() ? std::vector<QByteArray>{} : readDictionary(dictionary));
    for (long i = 0; i < mutations; ++i)
        run(mutator.next());

    std::printf("keyed_archive_replay: %zu inputs and %ld mutations read without a fault\n", inputs.size(),
                mutations);
    return 0;
}
