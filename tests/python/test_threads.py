"""Threads: long work lets other Python threads run, and threads that use the library at once
get what they would get one after the other."""

import os
import signal
import threading
import time

import pytest

import vekgeom
from conftest import GROUPS, make_model
from test_database import snapshot


# A sanitizer build's allocator is not safe to fork from while another thread allocates: the
# reading child can block on a lock that thread held when it forked. glibc's malloc takes its locks
# across a fork, so a normal build reads safely with other threads running.
SANITIZED = os.environ.get("VEK_SANITIZED") == "1"


def ticks_during(call):
    """How long the call took, and how often another thread ticked well inside it."""
    stamps, running = [], [True]

    def tick():
        while running[0]:
            stamps.append(time.perf_counter())
            time.sleep(0.001)

    thread = threading.Thread(target=tick)
    thread.start()
    try:
        time.sleep(0.01)
        start = time.perf_counter()
        call()
        end = time.perf_counter()
    finally:
        # A call that raises must not leave the ticking thread to keep the interpreter alive.
        running[0] = False
        thread.join()
    return end - start, sum(start + 0.02 < s < end - 0.02 for s in stamps)


@pytest.mark.parametrize("name", ["load", "enumerate", "tessellate"])
def test_loading_enumerating_and_tessellating_let_other_threads_run(tmp_path, name):
    if name == "load" and SANITIZED:
        pytest.skip("a sanitizer build's allocator is not safe to fork from while another thread allocates")
    # Large enough that each call lasts well beyond Python's switch interval.
    spheres = [vekgeom.make_sphere((3 * i, 0, 0), 2 + 0.1 * i) for i in range(12)]
    path = tmp_path / "spheres.step"
    if name == "load":
        vekgeom.save_model(path, [vekgeom.make_sphere((3 * i, 0, 0), 2) for i in range(150)])
    calls = {
        "load": lambda: vekgeom.load_model(path),
        "enumerate": lambda: vekgeom.Database().enumerate(spheres[:2]),
        "tessellate": lambda: vekgeom.tessellate(spheres, fine=True),
    }
    seconds, ticks = ticks_during(calls[name])
    assert seconds > 0.06
    assert ticks > 5, (seconds, ticks)


def test_threads_that_enumerate_at_once_get_the_serial_result():
    model = make_model()
    db = vekgeom.Database()
    db.enumerate(model, groups=GROUPS)
    reference = snapshot(db)
    results, errors = [None] * 3, []

    def work(i):
        try:
            own = vekgeom.Database()
            own.enumerate(model, groups=GROUPS, progress=lambda p: None)
            results[i] = snapshot(own)
        except Exception as error:  # reported below
            errors.append(error)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors
    assert results == [reference] * 3


def test_ctrl_c_stops_an_enumeration_that_has_no_callbacks():
    model = make_model()
    db = vekgeom.Database()
    timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            db.enumerate(model + [vekgeom.make_sphere((5, 5, 5 + i), 3 + i) for i in range(6)])
            time.sleep(5)  # the enumeration ended first: the interrupt arrives here
    finally:
        timer.cancel()
    # Whatever was left is whole and usable.
    db.enumerate(model, groups=GROUPS)
    assert len(db.records) == 2
