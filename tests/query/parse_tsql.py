"""Parses T-SQL statements, one JSON object {"id": ..., "sql": ...} a line, and prints one line
"FAIL <id>: <reason>" for each statement the parser refuses; exits 0 when it has read them all."""
import json
import sys

import sqlglot
from sqlglot.errors import ErrorLevel

with open(sys.argv[1], encoding="utf-8") as lines:
    for line in lines:
        item = json.loads(line)
        try:
            sqlglot.parse_one(item["sql"], read="tsql", error_level=ErrorLevel.RAISE)
        except Exception as error:  # the tokenizer raises more than ParseError on broken text
            reason = " ".join(str(error).split())[:300]
            print(f"FAIL {item['id']}: {type(error).__name__}: {reason}")
print("DONE")
