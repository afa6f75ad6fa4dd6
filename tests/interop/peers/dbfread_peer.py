"""Reads dBASE III tables with python3-dbfread for the interoperation tests.

  dbfread_peer.py read FILE...   prints the live records of each table as JSON
  dbfread_peer.py tail FILE N    prints the header's count as JSON, and null for the
                                 records: dbfread reads them only from the first on

Texts are decoded as latin-1, whatever code page the table names.
"""
import dbfread

from peer_common import serve, text_of


def read(path):
    table = dbfread.DBF(path, encoding="latin-1", ignore_missing_memofile=True)
    rows = [[text_of(v) for v in record.values()] for record in table]
    return {"path": path, "rows": rows}


def tail(path, last):
    table = dbfread.DBF(path, encoding="latin-1", ignore_missing_memofile=True, load=False)
    return {"count": table.header.numrecords, "rows": None}


serve(read, tail=tail)
