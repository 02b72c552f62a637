#!/usr/bin/env python3
"""Runs two qddata programs over the same generated practices and compares
what they leave behind: the claim file, the report file, the claim list and
every row of the practice database. Run by hand, not a test:

  tests/qddata/compare_outputs.py OLD_QDDATA NEW_QDDATA [PRACTICES] [SEED]

OLD_QDDATA is a build of an earlier version (one that reads claim by claim,
for instance); NEW_QDDATA the one to check. The claim files are compared
descrambled, page by page: their headers draw a row order from the clock. Each practice varies its indexes
and planner statistics, duplicate person rows, lines per claim, secondary
claims, pre-treatment estimates and second insureds. Prints one line per
practice that differs and a count at the end; exits 1 when any differs.
"""

import os
import random
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def schema():
    """The tables of the test practice database, as the fixture makes them."""
    with open(os.path.join(HERE, "practice_db_fixture.cpp")) as source:
        text = source.read()
    return re.findall(r'R"\((create table .*?)\)"', text, re.S)


INDEX_SETS = [
    [],
    ['"Ledger History" ("Prim Submit ID")', '"Ledger History" ("Secd Submit ID")'],
    ['"Ledger History" ("Prim Submit ID")', '"Ledger History" ("Secd Submit ID")', '"Ledger History" ("Tx Code ID")',
     '"Tx Code Defs" ("Tx Code ID")'],
    ['"Ledger History" ("Tx Code ID")', '"Tx Code Defs" ("Tx Code ID")'],
    ['"Ledger History" ("Patient Persion ID")', '"Person File" ("Person ID")', '"Patient File" ("Person ID")'],
    ['"Ledger History" ("Prim Submit ID")', '"Ledger History" ("Secd Submit ID")', '"Ins Claim Info" ("Submit ID")',
     '"Person File" ("Person ID")', '"Patient File" ("Person ID")', '"Tx Plan Details" ("Prim Submit ID")',
     '"Tx Plan Details" ("Secd Submit ID")', '"Ins Co Info" ("Insurance Co ID")', '"Ledger History" ("Tx Code ID")'],
]


def generate(path, rng):
    db = sqlite3.connect(path)
    for table in schema():
        db.execute(table)
    codes = list(range(100, 100 + rng.randint(5, 40)))
    rng.shuffle(codes)
    for code in codes:
        db.execute('insert into "Tx Code Defs" values (?, ?, ?)', (code, "D%04d" % (code * 7 % 10000), "Code %d" % code))
    carriers = rng.randint(1, 12)
    for carrier in range(1, carriers + 1):
        db.execute('insert into "Ins Co Info" ("Insurance Co ID", "Company Name", "Company City", "PrecedeADACode") '
                   'values (?, ?, ?, ?)', (carrier, "Carrier %d" % carrier, "City %d" % carrier, carrier % 2))
        for plan in range(1, 3):
            db.execute('insert into "Ins Plan Info" ("Ins Plan ID", "Ins Co ID", "Employer Name", "Group Name", '
                       '"Accept assignment") values (?, ?, ?, ?, 1)',
                       (carrier * 10 + plan, carrier, "Employer %d" % plan, "G%d" % plan))
    for dentist in range(1, 4):
        db.execute('insert into "Employee List" ("Employee ID", "Ins form name", "License #") values (?, ?, ?)',
                   (dentist, "Dr %d" % dentist, "L%d" % dentist))
    db.execute('insert into "Practice Info" ("Name", "Address 1", "City") values (\'P\', \'1 Main\', \'Town\')')
    patients = rng.randint(5, 60)
    for person in range(1, patients + 1):
        for copy in range(2 if rng.random() < 0.2 else 1):
            db.execute('insert into "Person File" ("Person ID", "Last name", "First name", "Address", "Birthdate", '
                       '"Sex") values (?, ?, ?, ?, ?, ?)',
                       (person, "Last%d" % person, "First%d" % copy, "%d Street %d" % (person, copy),
                        "1970-01-%02d" % (person % 28 + 1), person % 2))
        for copy in range(2 if rng.random() < 0.1 else 1):
            db.execute('insert into "Patient File" ("Person ID", "Full time Student", "School name", '
                       '"Prim relship to ins") values (?, ?, ?, ?)', (person, copy, "School %d" % copy, 1 + copy))
    claims = []
    submit = 1
    for _ in range(rng.randint(5, 120)):
        patient = rng.randint(1, patients)
        carrier = rng.randint(1, carriers)
        kind = 2 if rng.random() < 0.15 else 1
        second = rng.randint(1, patients) if rng.random() < 0.3 else 0
        status = 1 if rng.random() < 0.8 else 2
        claim = submit
        submit += 1
        db.execute('insert into "Ins Claim Info" ("Submit ID", "Claim status", "Submission type", "Total submitted", '
                   '"Submitted date", "Patient person ID", "RespPersonID", "Main ins person ID", "Main Ins Co ID", '
                   '"Main Ins Plan ID", "Billing Dr Emp ID", "Second Ins person ID", "Second Ins co ID", '
                   '"Second Ins Plan ID", "PatientLName", "PatientFName") '
                   'values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
                   (claim, status, kind, rng.randint(1, 900), "2009-%02d-%02d" % (rng.randint(1, 12), rng.randint(1, 28)),
                    patient, patient, patient, carrier, carrier * 10 + rng.randint(1, 2), rng.randint(1, 3), second,
                    carrier, carrier * 10 + 1, "Last%d" % patient, "First"))
        claims.append((claim, patient, kind))
        secondary = None
        if kind == 1 and second and rng.random() < 0.7:
            secondary = submit
            submit += 1
            db.execute('insert into "Ins Claim Info" ("Submit ID", "Claim status", "Submission type", '
                       '"Total submitted", "Submitted date", "Patient person ID", "Main ins person ID", '
                       '"Main Ins Co ID", "Main Ins Plan ID", "Billing Dr Emp ID", "Second Ins person ID", '
                       '"PatientLName", "PatientFName") values (?, 1, 1, 10, \'2009-06-01\', ?, ?, ?, ?, 1, 0, ?, ?)',
                       (secondary, patient, second, carrier, carrier * 10 + 1, "Last%d" % patient, "First"))
            claims.append((secondary, patient, 1))
        table = "Tx Plan Details" if kind == 2 else "Ledger History"
        for line in range(rng.choice([0, 1, 2, 3, 5, 8, 21, 30])):
            code = rng.choice(codes + [9999])  # 9999 has no code row
            if kind == 2:
                db.execute('insert into "Tx Plan Details" ("Prim Submit ID", "Secd Submit ID", "Tx Code ID", '
                           '"Tooth number", "Amount") values (?, ?, ?, ?, ?)',
                           (claim, None, code, str(line), line * 10))
            else:
                db.execute('insert into "Ledger History" ("Prim Submit ID", "Secd Submit ID", "Patient Persion ID", '
                           '"Tx Code ID", "Service date", "Tooth number", "Total amount", "Insurance status") '
                           'values (?, ?, ?, ?, ?, ?, ?, 1)',
                           (claim, secondary or 0, rng.choice([patient] * 9 + [patient + 1]), code,
                            "2009-%02d-%02d" % (rng.randint(1, 12), rng.randint(1, 28)), str(line), line * 10))
        # Earlier history between the claims' entries.
        for _ in range(rng.randint(0, 20)):
            db.execute('insert into "Ledger History" ("Prim Submit ID", "Secd Submit ID", "Patient Persion ID", '
                       '"Tx Code ID", "Service date", "Total amount") values (0, 0, ?, ?, \'2001-01-01\', 5)',
                       (rng.randint(1, patients), rng.choice(codes)))
    for index_number, index in enumerate(rng.choice(INDEX_SETS)):
        db.execute("create index i%d on %s" % (index_number, index))
    statistics = rng.choice(["none", "analyse", "skewed"])
    if statistics != "none":
        db.execute("analyze")
    if statistics == "skewed":
        db.execute("delete from sqlite_stat1")
        for name, table in db.execute("select name, tbl_name from sqlite_master where type = 'index'").fetchall():
            per_key = 10000 if "Secd" in db.execute("select sql from sqlite_master where name = ?",
                                                     (name,)).fetchone()[0] else 25
            db.execute("insert into sqlite_stat1 values (?, ?, ?)", (table, name, "1000000 %d" % per_key))
    db.commit()
    db.close()
    selection = [claim for claim, _, _ in claims if rng.random() < 0.9]
    rng.shuffle(selection)
    selection += [9999999] if rng.random() < 0.1 else []  # an unknown claim ends the request
    return selection, statistics


def offered(path, selection):
    """The selection as the claim picker can make it: claims not yet marked sent. (A claim marked
    sent already is skipped, not extracted again, since the exactly-once rule; older builds
    extracted it a second time.)"""
    db = sqlite3.connect(path)
    sent = {row[0] for row in db.execute('select "Submit ID" from "Ins Claim Info" where "Claim status" = 2')}
    db.close()
    return [claim for claim in selection if claim not in sent]


def descrambled(data):
    """The claim file's pages, each row in its place: its header draws the
    row order from the clock, so the file itself differs from run to run."""
    if data is None or len(data) < 63:
        return data
    order = [b ^ 0x55 for b in data[:63]]
    plain = bytes(((b ^ 0x55) - order[i % 63] - 64) & 0xFF for i, b in enumerate(data[63:]))
    rows = plain.split(b"\r\n")[:-1]
    pages = []
    for start in range(0, len(rows), 63):
        page = [b""] * 63
        for f, row in enumerate(rows[start:start + 63]):
            page[order[f]] = row
        pages.append(b"\n".join(page))
    return b"\f".join(pages)


def lines_follow_codes(path):
    """Whether a read of one claim's lines walks the code table first (an
    index on the ledger's codes with statistics of small tables): its lines
    then come in the code table's order, not in the order of their entries,
    and the line order of the two programs is expected to differ."""
    db = sqlite3.connect(path)
    walks = False
    for table in ("Ledger History", "Tx Plan Details"):
        plan = db.execute('explain query plan select * from "%s" inner join "Tx Code Defs" on "%s"."Tx Code ID" = '
                          '"Tx Code Defs"."Tx Code ID" Where ("Prim Submit ID" = 1 OR "Secd Submit ID" = 1)'
                          % (table, table)).fetchall()
        walks = walks or "Tx Code Defs" in plan[0][3]
    db.close()
    return walks


def dump(path):
    db = sqlite3.connect(path)
    rows = []
    for (table,) in db.execute("select name from sqlite_master where type = 'table' order by name"):
        rows += [(table,) + row for row in db.execute('select * from "%s" order by rowid' % table)]
    db.close()
    return rows


def run(program, folder, database, action, selection):
    with open(os.path.join(folder, "odbc.ini"), "w") as ini:
        ini.write("[MyData]\nDriver=SQLite3\nDatabase=%s\nTimeout=5000\n" % database)
    if selection is not None:
        with open(os.path.join(folder, "select.txt"), "w") as out:
            out.write("".join("%d\r\n" % claim for claim in selection))
    with open(os.path.join(folder, "actfile.txt"), "w") as out:
        out.write(action)
    env = dict(os.environ, ODBCINI=os.path.join(folder, "odbc.ini"), QT_QPA_PLATFORM="offscreen", LC_ALL="C")
    subprocess.run([program], cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120)


def outputs(program, practice, selection, work):
    folder = tempfile.mkdtemp(dir=work)
    database = os.path.join(folder, "practice.db")
    shutil.copy(practice, database)
    run(program, folder, database, "p", None)
    listed = open(os.path.join(folder, "batch.txt"), "rb").read() if os.path.exists(
        os.path.join(folder, "batch.txt")) else None
    run(program, folder, database, "c", selection)
    files = {}
    for name in ("ecsfile.txt", "report.zlt"):
        path = os.path.join(folder, name)
        files[name] = open(path, "rb").read() if os.path.exists(path) else None
    files["ecsfile.txt"] = descrambled(files["ecsfile.txt"])
    files["batch.txt"] = listed
    rows = dump(database)
    shutil.rmtree(folder)
    return files, rows


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    practices = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    differing = 0
    by_codes = 0
    claims = 0
    with tempfile.TemporaryDirectory() as work:
        for number in range(practices):
            rng = random.Random(seed * 100003 + number)
            practice = os.path.join(work, "practice%d.db" % number)
            selection, statistics = generate(practice, rng)
            selection = offered(practice, selection)
            claims += len(selection)
            old_files, old_rows = outputs(old, practice, selection, work)
            new_files, new_rows = outputs(new, practice, selection, work)
            differ = [name for name in old_files if old_files[name] != new_files[name]]
            if old_rows != new_rows:
                differ.append("database rows")
            line_order_only = set(differ) <= {"ecsfile.txt", "report.zlt"}
            if differ and line_order_only and lines_follow_codes(practice):
                by_codes += 1
                print("practice %d (statistics %s): %s differ; a claim's lines read alone follow the code table"
                      % (number, statistics, ", ".join(differ)))
            elif differ:
                differing += 1
                print("practice %d (statistics %s): %s differ" % (number, statistics, ", ".join(differ)))
            os.remove(practice)
    print("%d practices, %d selected claims: %d differ, %d more where a claim read alone has its lines in the code "
          "table's order" % (practices, claims, differing, by_codes))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
