#!/usr/bin/env python3
"""Prints a property-list file as JSON with sorted keys, for the store tests.

Byte values become {"$data": "<base64>"}; reals keep Python's repr. Exits 2
with a message when the file is not a readable property list.
"""
import base64
import json
import plistlib
import sys


def convert(value):
    if isinstance(value, bytes):
        return {"$data": base64.b64encode(value).decode("ascii")}
    if isinstance(value, dict):
        return {k: convert(v) for k, v in value.items()}
    if isinstance(value, list):
        return [convert(v) for v in value]
    return value


def main():
    try:
        with open(sys.argv[1], "rb") as handle:
            data = plistlib.load(handle, fmt=plistlib.FMT_XML)
    except Exception as error:  # any parse failure is a test failure
        print("unreadable: %s" % error)
        return 2
    print(json.dumps(convert(data), sort_keys=True, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
