"""Writes and reads dBASE III tables with python3-pyshp for the interoperation tests.

  pyshp_peer.py write JOBS.json   writes every table the job file describes
  pyshp_peer.py read FILE...      prints the live records of each table as JSON
  pyshp_peer.py tail FILE N       prints the count and the last N records as JSON

pyshp writes the table alone, without the shape files it usually goes with.
Texts are latin-1 throughout; values arrive as the texts described in ../table_jobs.h.
"""
import shapefile

from peer_common import serve, text_of


def value_of(column, text):
    if column["type"] == "L":
        return text == "T"
    return text


def write(job):
    columns = job["columns"]
    with open(job["path"], "wb") as table:
        writer = shapefile.Writer(dbf=table, encoding="latin-1")
        for c in columns:
            writer.field(c["name"], c["type"], c["width"], c["decimals"])
        for row in job["rows"]:
            writer.record(*[value_of(c, v) for c, v in zip(columns, row["values"])])
        writer.close()


def read(path):
    with open(path, "rb") as table:
        reader = shapefile.Reader(dbf=table, encoding="latin-1")
        rows = [[text_of(v) for v in record] for record in reader.iterRecords()]
    return {"path": path, "rows": rows}


def tail(path, last):
    with open(path, "rb") as table:
        reader = shapefile.Reader(dbf=table, encoding="latin-1")
        count = reader.numRecords
        rows = [[text_of(v) for v in reader.record(n)] for n in range(max(count - last, 0), count)]
    return {"count": count, "rows": rows}


serve(read, write, tail)
