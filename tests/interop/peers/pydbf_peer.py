"""Writes and reads dBASE III tables with python3-dbf for the interoperation tests.

  pydbf_peer.py write JOBS.json   writes every table the job file describes
  pydbf_peer.py read FILE...      prints the live records of each table as JSON

Values arrive as the texts described in ../table_jobs.h, latin-1 like the tables. python3-dbf
knows no latin-1 code page, so texts are written and read as cp1252, its Windows ANSI page: it
gives every byte the tests use (0x20-0x7E, 0xA0-0xFF) the same character as latin-1, and differs
only on 0x80-0x9F, which the tests leave out.
"""
import datetime

import dbf

from peer_common import serve, text_of


def field_definition(column):
    kind, width, decimals = column["type"], column["width"], column["decimals"]
    if kind == "N":
        return "%s N(%d,%d)" % (column["name"], width, decimals)
    if kind == "C":
        return "%s C(%d)" % (column["name"], width)
    return "%s %s" % (column["name"], kind)


def value_of(column, text):
    kind = column["type"]
    if kind == "N":
        return int(text) if column["decimals"] == 0 else float(text)
    if kind == "D":
        return datetime.date(int(text[:4]), int(text[4:6]), int(text[6:]))
    if kind == "L":
        return text == "T"
    return text


def write(job):
    columns = job["columns"]
    table = dbf.Table(job["path"], "; ".join(field_definition(c) for c in columns),
                      dbf_type="db3", codepage="cp1252")
    table.open(dbf.READ_WRITE)
    for row in job["rows"]:
        table.append(tuple(value_of(c, v) for c, v in zip(columns, row["values"])))
        if row["deleted"]:
            dbf.delete(table[-1])
    table.close()


def read(path):
    table = dbf.Table(path, codepage="cp1252")
    table.open(dbf.READ_ONLY)
    rows = [[text_of(v) for v in record] for record in table if not dbf.is_deleted(record)]
    table.close()
    return {"path": path, "rows": rows}


serve(read, write)
