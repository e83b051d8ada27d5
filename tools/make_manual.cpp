// Typesets the README as the online manual PDF: pyx_make_manual README.md listmanuals.pdf.
// Run at build time on Qt's offscreen platform; the manual says what the program does and
// does not do, as the README does.
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s README.md out.pdf\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  QFile in(QString::fromLocal8Bit(argv[1]));
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  QTextDocument doc;
  // the README's texts such as "<FILE>topic" are words, not HTML tags that would swallow
  // the rest of the page
  doc.setMarkdown(QString::fromUtf8(in.readAll()),
                  QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                  QTextDocument::MarkdownNoHTML));
  const QString out = QString::fromLocal8Bit(argv[2]);
  const QString part = out + ".part";
  {
    QPdfWriter pdf(part);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setTitle("Pyxarion manual");
    pdf.setCreator("Pyxarion");
    doc.print(&pdf);
  }
  // a build stopped half-way leaves no manual that looks whole
  QFile::remove(out);
  if (!QFile::rename(part, out)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
