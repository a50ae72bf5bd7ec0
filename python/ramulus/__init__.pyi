from typing import Any, Dict, List, Optional, Sequence, Tuple

import numpy as np
import numpy.typing as npt

from ._forest import Forest as Forest, Tree as Tree, Vessel as Vessel

Triple = Sequence[float]

class Skeleton:
    image: npt.NDArray[np.uint8]
    points: npt.NDArray[np.int32]
    distances: npt.NDArray[np.float32]

def skeletonize(mask: npt.ArrayLike, spacing: Triple = ..., *, axes: str = ...,
                many_neighbours_first: bool = ...) -> Skeleton: ...
def phantom(size: int = ..., seed: int = ..., *, trees: int = ..., spacing: Triple = ...,
            tissue: bool = ..., axes: str = ...) -> Dict[str, Any]: ...
