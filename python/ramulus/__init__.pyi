from typing import Any, Dict, Mapping, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

from ._forest import Forest as Forest, Tree as Tree, Vessel as Vessel

Triple = Sequence[float]

class RamulusError(ValueError): ...

class Skeleton:
    image: npt.NDArray[np.uint8]
    points: npt.NDArray[np.int32]
    distances: npt.NDArray[np.float32]

def skeletonize(mask: npt.ArrayLike, spacing: Triple = ..., *, axes: str = ...,
                many_neighbours_first: bool = ...) -> Skeleton: ...
def analyze(volume: npt.ArrayLike, spacing: Triple = ..., *, axes: str = ..., origin: Triple = ...,
            direction: Optional[npt.ArrayLike] = ..., systems: Union[None, str, Mapping[str, float]] = ...,
            label: Optional[float] = ..., threshold: Optional[float] = ..., start: Optional[Sequence[int]] = ...,
            start_mm: Optional[Triple] = ..., min_voxels: int = ..., fill: bool = ..., max_cavity: int = ...,
            spur_factor: float = ..., prune_cycles: bool = ..., clean: bool = ..., relevance: float = ...,
            keep_cycles: bool = ..., cleaning_iterations: Optional[int] = ...,
            many_neighbours_first: bool = ..., name: str = ...) -> Forest: ...
def phantom(size: int = ..., seed: int = ..., *, trees: int = ..., spacing: Triple = ...,
            tissue: bool = ..., axes: str = ...) -> Dict[str, Any]: ...
