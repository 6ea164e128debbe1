#!/usr/bin/python3
"""A small converter of mail message files into PDF, the baseline of
quillet-cat --pdf-dir: Python's email package reads each message and builds
an HTML page of its headers and body (the plain text, else the HTML part),
which WeasyPrint lays out into OUTDIR/<name without .eml>.pdf. One process
for all files; a message that fails is reported and skipped.

usage: bench_pdf_peer.py OUTDIR FILE...
"""
import email
import email.policy
import html
import os
import sys

import weasyprint


def page(message):
    head = "".join(
        "<p><b>%s:</b> %s</p>" % (name, html.escape(str(message.get(name, ""))))
        for name in ("Subject", "From", "Date"))
    body = message.get_body(preferencelist=("plain", "html"))
    if body is None:
        text = ""
    elif body.get_content_type() == "text/html":
        text = body.get_content()
    else:
        text = "<pre style='white-space: pre-wrap'>%s</pre>" % html.escape(body.get_content())
    return "<html><head><meta charset='utf-8'></head><body>%s<hr>%s</body></html>" % (head, text)


def main():
    out, files = sys.argv[1], sys.argv[2:]
    failed = 0
    for path in files:
        name = os.path.basename(path)
        if name.lower().endswith(".eml"):
            name = name[:-4]
        try:
            with open(path, "rb") as f:
                message = email.message_from_binary_file(f, policy=email.policy.default)
            weasyprint.HTML(string=page(message)).write_pdf(os.path.join(out, name + ".pdf"))
        except Exception as e:  # a damaged message: the run goes on
            print("bench_pdf_peer: %s: %s" % (path, e), file=sys.stderr)
            failed += 1
    sys.exit(1 if failed else 0)


main()
