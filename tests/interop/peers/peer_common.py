"""What the Python peers share: a read value turned into the text the table
library hands out for it (logicals as T/F, dates as YYYYMMDD, none as ""), and
the command line every peer takes:

  PEER write JOBS.json   writes each table the jobs describe
  PEER read FILE...      prints the live records of each table as JSON
  PEER tail FILE N       prints the header's count and the last N records, each
                         read at its place, as JSON (a large table is not read through)
"""
import datetime
import json
import sys


def text_of(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, datetime.date):
        return value.strftime("%Y%m%d")
    return str(value)


def serve(read, write=None, tail=None):
    if sys.argv[1] == "write" and write is not None:
        with open(sys.argv[2], encoding="utf-8") as jobs:
            for job in json.load(jobs)["jobs"]:
                write(job)
    elif sys.argv[1] == "tail" and tail is not None:
        print(json.dumps(tail(sys.argv[2], int(sys.argv[3]))))
    else:
        print(json.dumps({"tables": [read(p) for p in sys.argv[2:]]}))
