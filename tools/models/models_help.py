#!/usr/bin/env python3
"""The models page (docs/models.md) as a help page (data/PyxData/Help/MODELS/models.html):
the same text, shown as it stands. test_shell ShippedHelp.TheModelsPageIsTheModelsDocument
checks that the page holds docs/models.md word for word.

Usage: models_help.py SOURCE_ROOT    rewrite the help page from docs/models.md under SOURCE_ROOT
       models_help.py --html         print the page of the docs/models.md next to this script
"""
import html
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def to_html(md):
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Models and conventions</title></head>\n"
            "<body>\n<h1>Models and conventions</h1>\n<p><a href=\"../index.html\">Contents</a></p>\n"
            "<pre>\n" + html.escape(md) + "</pre></body></html>\n")


def main(argv):
    if argv[1:] == ["--html"]:
        sys.stdout.write(to_html(open(os.path.join(ROOT, "docs/models.md")).read()))
    elif len(argv) == 2:
        md = open(os.path.join(argv[1], "docs/models.md")).read()
        page = os.path.join(argv[1], "data/PyxData/Help/MODELS/models.html")
        os.makedirs(os.path.dirname(page), exist_ok=True)
        open(page, "w").write(to_html(md))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
