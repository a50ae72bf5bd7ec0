from typing import Any, Dict, List, Mapping, Optional, Sequence, Union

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
class Territories:
    ids: npt.NDArray[np.uint16]
    distance: Optional[npt.NDArray[np.float32]]
    cut_mask: Optional[npt.NDArray[np.uint8]]
    table: List[Dict[str, Any]]
    table_csv: str
    tissue_ml: float
    samples: int
    samples_inside: int

def territories(tissue: npt.ArrayLike, forest: Forest, *, system: str = ..., spacing: Optional[Triple] = ...,
                origin: Optional[Triple] = ..., direction: Optional[npt.ArrayLike] = ..., axes: str = ...,
                transform: Optional[npt.ArrayLike] = ..., min_inside: float = ..., cut: Sequence[int] = ...,
                threads: int = ..., distance: bool = ...) -> Territories: ...
def relabel(ids: npt.ArrayLike, forest: Forest, *, by: str, axes: str = ...) -> npt.NDArray[np.uint16]: ...
def phantom(size: int = ..., seed: int = ..., *, trees: int = ..., spacing: Triple = ...,
            tissue: bool = ..., axes: str = ..., surface_flips: float = ..., cavities: int = ...,
            gaps: int = ..., gap_width: float = ..., contacts: Optional[int] = ..., loops: int = ...,
            partial_volume: bool = ..., label_systems: bool = ..., min_radius: float = ...) -> Dict[str, Any]: ...
