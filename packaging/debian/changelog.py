#!/usr/bin/env python3
"""Writes the Debian package's changelog from CHANGELOG.md: the entry of the newest version, its items
as the entry's lines. Only the newest: versions released on the same day would carry the same date,
which tools that date a build by its changelog cannot tell apart. Usage: changelog.py CHANGELOG.md PACKAGE"""
import datetime
import email.utils
import re
import sys
import textwrap

MAINTAINER = "Kiv Instruments <packages@kivinstruments.example>"


def versions(text):
    """(version, date, items) for each '## VERSION - DATE' section, items as one line each."""
    found = []
    for section in re.split(r"^## ", text, flags=re.M)[1:]:
        heading, _, body = section.partition("\n")
        match = re.fullmatch(r"(\d+\.\d+\.\d+) - (\d{4}-\d\d-\d\d)", heading.strip())
        if not match:
            sys.exit(f"changelog.py: a version heading reads '## {heading.strip()}', not '## X.Y.Z - YYYY-MM-DD'")
        items = [" ".join(item.split()) for item in re.findall(r"^- (.*(?:\n  .*)*)", body, flags=re.M)]
        found.append((match[1], match[2], items or ["Release."]))
    return found


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    text = open(sys.argv[1], encoding="utf-8").read()
    package = sys.argv[2]
    for version, day, items in versions(text)[:1]:
        print(f"{package} ({version}) stable; urgency=medium\n")
        for item in items:
            print(textwrap.fill(item.replace("`", ""), width=78, initial_indent="  * ", subsequent_indent="    "))
        date = datetime.datetime.fromisoformat(day).replace(hour=12, tzinfo=datetime.timezone.utc)
        print(f"\n -- {MAINTAINER}  {email.utils.format_datetime(date)}\n")


main()
