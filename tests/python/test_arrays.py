"""Arrays in, arrays out: axis orders, dtypes, views, bad input, GIL and references."""
import sys
import threading
import time
import weakref

import numpy as np
import pytest

import ramulus


def tube(n=24, radius=3.0):
    z, y, x = np.mgrid[0:n, 0:n, 0:n]
    return (((y - n / 2) ** 2 + (z - n / 2) ** 2 <= radius ** 2) & (x > 2) & (x < n - 3)).astype(np.uint8)


def test_the_two_axis_orders_give_the_same_skeleton_without_copies_of_the_result():
    mask = tube()
    a = ramulus.skeletonize(mask, axes="zyx")
    b = ramulus.skeletonize(np.asfortranarray(mask.transpose(2, 1, 0)), axes="xyz")
    assert a.image.flags.c_contiguous and b.image.flags.f_contiguous
    assert a.image.shape == mask.shape and b.image.shape == mask.shape[::-1]
    np.testing.assert_array_equal(a.image, b.image.transpose(2, 1, 0))
    np.testing.assert_array_equal(a.points, b.points)
    # Points are (x, y, z) voxel indices whatever the axes: they lie on the image.
    assert all(a.image[z, y, x] == 1 for x, y, z in a.points)


@pytest.mark.parametrize("dtype", [bool, np.uint8, np.int16, np.uint16, np.int32, np.int64, np.float32, np.float64])
def test_every_numeric_dtype_reads_as_non_zero_is_object(dtype):
    mask = tube()
    reference = ramulus.skeletonize(mask)
    result = ramulus.skeletonize((mask * 7).astype(dtype) if dtype is not bool else mask.astype(bool))
    np.testing.assert_array_equal(result.image, reference.image)


def test_strided_and_transposed_views_are_read_through_their_strides():
    mask = tube()
    big = np.zeros((mask.shape[0], mask.shape[1], mask.shape[2] * 2), np.uint8)
    big[:, :, ::2] = mask
    view = big[:, :, ::2]
    assert not view.flags.c_contiguous
    np.testing.assert_array_equal(ramulus.skeletonize(view).image, ramulus.skeletonize(mask).image)
    # A C-ordered array declared as xyz is a transposed layout: still read correctly.
    xyz = np.ascontiguousarray(mask.transpose(2, 1, 0))
    np.testing.assert_array_equal(ramulus.skeletonize(xyz, axes="xyz").image.transpose(2, 1, 0),
                                  ramulus.skeletonize(mask).image)


def test_nan_is_background_and_the_mask_is_left_unchanged():
    mask = tube().astype(np.float32)
    before = mask.copy()
    mask_nan = mask.copy()
    mask_nan[0, 0, 0] = np.nan
    np.testing.assert_array_equal(ramulus.skeletonize(mask_nan).image, ramulus.skeletonize(mask).image)
    np.testing.assert_array_equal(mask, before)


@pytest.mark.parametrize("call, message", [
    (lambda: ramulus.skeletonize(np.zeros((4, 4), np.uint8)), "must be a 3-D array; got shape (4, 4)"),
    (lambda: ramulus.skeletonize(np.zeros((0, 4, 4), np.uint8)), "is empty"),
    (lambda: ramulus.skeletonize(np.zeros((4, 4, 4), np.complex64)), "has the dtype"),
    (lambda: ramulus.skeletonize(np.zeros((4, 4, 4), ">i4")), "non-native byte order"),
    (lambda: ramulus.skeletonize(tube(), spacing=(1, 0, 1)), "spacing must be three finite positive numbers"),
    (lambda: ramulus.skeletonize(tube(), spacing=(1, float("nan"), 1)), "finite positive"),
    (lambda: ramulus.skeletonize(tube(), spacing=(1, 1)), "three numbers (x, y, z); got 2"),
    (lambda: ramulus.skeletonize(tube(), spacing="abc"), "three numbers"),
    (lambda: ramulus.skeletonize(tube(), axes="yxz"), "axes must be 'zyx'"),
    (lambda: ramulus.skeletonize(np.zeros((1, 1, 40000), np.uint8)), "at most 32767 per axis"),
    (lambda: ramulus.phantom(4), "size must be from 8 to 4096"),
])
def test_bad_arguments_raise_value_error_with_a_clear_text(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert message in str(error.value)


def resident_kb():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4


def test_repeated_calls_keep_reference_counts_and_memory_stable():
    mask = np.zeros((64, 64, 64), np.uint8)
    mask[8:56, 20:44, 20:44] = 1
    before = sys.getrefcount(mask)
    # The allocator keeps freed memory and hands it back in steps of about
    # 2 MB, so the resident size moves by a few MB either way without a leak.
    # Warm it up, then make enough results that keeping them would stand far
    # above that noise: 100 results of 256 kB are 25 MB.
    for _ in range(30):
        ramulus.skeletonize(mask)
    rss = resident_kb()
    for _ in range(100):
        result = ramulus.skeletonize(mask)
    assert sys.getrefcount(mask) == before
    assert resident_kb() - rss < 8192
    # A result owns its memory and is freed with its last reference.
    image = weakref.ref(result.image)
    del result
    assert image() is None


def test_a_long_call_releases_the_gil():
    p = ramulus.phantom(128, 2)
    ticks = []
    done = threading.Event()

    def ticker():
        while not done.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.001)

    thread = threading.Thread(target=ticker)
    thread.start()
    try:
        start = time.perf_counter()
        ramulus.skeletonize(p["vessels"])
        end = time.perf_counter()
    finally:
        done.set()
        thread.join()
    during = [t for t in ticks if start < t < end]
    # The other thread kept running while the skeletonizer worked.
    assert end - start > 0.01 and len(during) >= 3
