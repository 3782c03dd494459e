"""Checks a JSON document against a JSON Schema (draft 2020-12): check_json_schema.py SCHEMA DOCUMENT.

Prints one line per error, with the place in the document, and exits 1 when there is any."""
import json
import sys

from jsonschema import Draft202012Validator


def main(schema_path, document_path):
    with open(schema_path, encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    Draft202012Validator.check_schema(schema)
    with open(document_path, encoding="utf-8") as document_file:
        document = json.load(document_file)
    errors = sorted(Draft202012Validator(schema).iter_errors(document), key=lambda e: list(e.absolute_path))
    for error in errors:
        print("/" + "/".join(str(part) for part in error.absolute_path) + ": " + error.message)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
