"""What the Python peers share: a read value turned into the text the table
library hands out for it (logicals as T/F, dates as YYYYMMDD, none as "")."""
import datetime


def text_of(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, datetime.date):
        return value.strftime("%Y%m%d")
    return str(value)
