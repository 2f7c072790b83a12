# Renders a 3D model's animations as framesmith's frame and shadow files.
# Started by `sprtool render`, which writes the description script from what
# this prints:
#
#   blender -b [MODEL.blend] --factory-startup --python-exit-code 1
#       --python framesmith-render.py -- --model MODEL --out FOLDER
#       --prefix gu42 --kind u|g|x --size W H --elevation DEGREES --samples N --frames N
#       --require ACTION --action Move=NAME ...
#
# Every line meant for sprtool starts with "framesmith-render " and a word:
# "progress" (for the user), "result" (one JSON object, the last line) or
# "error" (the reason the render stopped); the rest of Blender's output is
# noise to sprtool.
import json
import math
import os
import struct
import sys
import time
import zlib

import bpy
from mathutils import Matrix, Vector

try:
    import numpy
except ImportError:  # Debian's blender does not pull it in; told in main()
    numpy = None

# Debian 12's glTF importer still uses numpy's alias np.bool, which numpy 1.24
# removed; without it every glTF import fails.
if numpy is not None and "bool" not in vars(numpy):
    numpy.bool = bool

# The stored facings, 0 up to 4 down; see turn_angle.
FACINGS = range(5)
# Plain actions (a unit's Idle and Victory, a good, an effect) have one set of
# frames, drawn facing down-right.
PLAIN_FACING = 3
# Each kind's actions: the letter of framesmith's frame file names, whether
# it has five facings, whether it loops. Only a unit's names carry a facing.
ACTIONS = {
    "u": {
        "Move": ("m", True, True),
        "Attack": ("a", True, False),
        "Idle": ("i", False, True),
        "Victory": ("v", False, False),
        "Work": ("w", True, True),
    },
    "g": {"Idle": ("", False, True)},
    "x": {"Effect": ("e", False, False)},
}
# The sun is fixed on screen: it shines from the left, a little from in front,
# so shadows fall to the right and slightly back, whatever the facing. The
# heading is the shadows' direction, counter-clockwise from screen right.
SUN_HEADING_DEGREES = 20.0
SUN_ELEVATION_DEGREES = 50.0
# Pixels left clear around the framing, so anti-aliased edges and the hot
# point's rounding never touch the frame's border.
MARGIN_PIXELS = 2


class RenderError(Exception):
    pass


def say(kind, text):
    # On a line of its own, whatever Blender left unfinished.
    print("\nframesmith-render " + kind + " " + text, flush=True)


def parse_arguments(argv):
    args = argv[argv.index("--") + 1:]
    options = {"actions": {}, "require": None}
    while args:
        flag = args.pop(0)
        if flag in ("--model", "--out", "--prefix", "--kind", "--require"):
            options[flag[2:]] = args.pop(0)
        elif flag == "--elevation":
            options["elevation"] = float(args.pop(0))
        elif flag in ("--samples", "--frames"):
            options[flag[2:]] = int(args.pop(0))
        elif flag == "--size":
            options["size"] = (int(args.pop(0)), int(args.pop(0)))
        elif flag == "--action":
            action, _, name = args.pop(0).partition("=")
            options["actions"][action] = name
        else:
            raise RenderError("unknown argument " + flag)
    return options


def load_model(path):
    if path.lower().endswith(".blend"):
        # Blender opened it before this script ran. Its own cameras and lights
        # would fight the fixed ones.
        for thing in list(bpy.data.objects):
            if thing.type in ("CAMERA", "LIGHT"):
                bpy.data.objects.remove(thing)
        return
    bpy.ops.wm.read_factory_settings(use_empty=True)
    try:
        imported = bpy.ops.import_scene.gltf(filepath=path)
    except Exception:  # whatever its parser raised, with Blender's traceback cut short
        imported = set()
    if "FINISHED" not in imported:
        raise RenderError("Blender's glTF importer cannot read it")


def unit_objects():
    return [thing for thing in bpy.context.scene.objects if thing.type not in ("CAMERA", "LIGHT")]


def animations_by_name(objects):
    """Each animation's name (lower case) -> (name, [(object, action)])."""
    found = {}
    tracked = [thing for thing in objects if thing.animation_data and len(thing.animation_data.nla_tracks)]
    if tracked:
        # glTF imports and exports keep one NLA track per animation, named after it.
        for thing in tracked:
            for track in thing.animation_data.nla_tracks:
                if track.strips and track.strips[0].action:
                    entry = found.setdefault(track.name.lower(), (track.name, []))
                    entry[1].append((thing, track.strips[0].action))
    else:
        animated = [thing for thing in objects if thing.animation_data] or [
            thing for thing in objects if thing.parent is None]
        for action in bpy.data.actions:
            entry = found.setdefault(action.name.lower(), (action.name, []))
            entry[1].extend((thing, action) for thing in animated)
    return found


class Pose:
    """Puts one animation on the model, from the rest pose each time."""

    def __init__(self, objects):
        self.objects = objects
        for thing in objects:
            if thing.animation_data:
                thing.animation_data.action = None
                for track in thing.animation_data.nla_tracks:
                    track.mute = True
        self.rest = {thing.name: thing.matrix_basis.copy() for thing in objects}

    def use(self, assignments):
        for thing in self.objects:
            thing.matrix_basis = self.rest[thing.name]
            if thing.pose:
                for bone in thing.pose.bones:
                    bone.matrix_basis = Matrix()
            if thing.animation_data:
                thing.animation_data.action = None
        for thing, action in assignments:
            thing.animation_data_create()
            thing.animation_data.action = action


def sample_times(assignments, count, loops):
    start = min(action.frame_range[0] for _, action in assignments)
    end = max(action.frame_range[1] for _, action in assignments)
    length = end - start
    # A loop's last key repeats its first, so the samples stop one step short
    # of it; an animation played once shows its last pose too.
    steps = count if loops or count == 1 else count - 1
    return [start + length * i / steps for i in range(count)], length


def set_time(scene, time_frame):
    whole = math.floor(time_frame)
    scene.frame_set(int(whole), subframe=time_frame - whole)


def world_points(depsgraph, objects):
    points = []
    for thing in objects:
        evaluated = thing.evaluated_get(depsgraph)
        if evaluated.type not in ("MESH", "CURVE", "SURFACE", "META", "FONT"):
            continue
        mesh = evaluated.to_mesh()
        if mesh is None:
            continue
        count = len(mesh.vertices)
        if count:
            local = numpy.empty(count * 3, dtype=numpy.float64)
            mesh.vertices.foreach_get("co", local)
            local = local.reshape(count, 3)
            matrix = numpy.array(evaluated.matrix_world)
            points.append(local @ matrix[:3, :3].T + matrix[:3, 3])
        evaluated.to_mesh_clear()
    return numpy.concatenate(points) if points else numpy.empty((0, 3))


def turn_angle(facing):
    """Stored facing f turns the model from facing the camera (facing 4,
    down) by 45 degrees a step, counter-clockwise seen from above: facing 2
    looks right."""
    return math.radians(45.0 * (4 - facing))


def turn_matrix(facing):
    angle = turn_angle(facing)
    cos, sin = math.cos(angle), math.sin(angle)
    return numpy.array([[cos, -sin, 0.0], [sin, cos, 0.0], [0.0, 0.0, 1.0]])


def camera_axes(elevation):
    """The camera's right, up and viewing directions: it looks along +Y, from
    in front of figures facing -Y, tilted down by the elevation."""
    tilt = math.radians(elevation)
    right = numpy.array([1.0, 0.0, 0.0])
    view = numpy.array([0.0, math.cos(tilt), -math.sin(tilt)])
    up = numpy.cross(right, view)
    return right, up, view


def sun_travel():
    heading = math.radians(SUN_HEADING_DEGREES)
    elevation = math.radians(SUN_ELEVATION_DEGREES)
    horizontal = numpy.array([math.cos(heading), math.sin(heading), 0.0])
    return horizontal * math.cos(elevation) + numpy.array([0.0, 0.0, -math.sin(elevation)])


def shadow_points(points, travel):
    """Where each point's shadow meets the ground (z = 0)."""
    above = points[points[:, 2] > 0.0]
    along = above[:, 2:3] / -travel[2]
    return above + along * travel


def framing(scene, objects, pose, plan, elevation, size):
    """The pixel size and the camera's centre that fit every frame of every
    facing, shadows included, and the hot point they give."""
    right, up, _ = camera_axes(elevation)
    travel = sun_travel()
    # Starting from the origin keeps the hot point inside the frame.
    low = numpy.array([0.0, 0.0])
    high = numpy.array([0.0, 0.0])
    for assignments, times, faced in plan:
        pose.use(assignments)
        for time_frame in times:
            set_time(scene, time_frame)
            points = world_points(bpy.context.evaluated_depsgraph_get(), objects)
            for facing in (FACINGS if faced else [PLAIN_FACING]):
                turned = points @ turn_matrix(facing).T
                every = numpy.concatenate([turned, shadow_points(turned, travel)])
                flat = numpy.stack([every @ right, every @ up], axis=1)
                if len(flat):
                    low = numpy.minimum(low, flat.min(axis=0))
                    high = numpy.maximum(high, flat.max(axis=0))
    width, height = size
    extent = numpy.maximum(high - low, 1e-6)
    pixel = max(extent[0] / (width - 2 * MARGIN_PIXELS), extent[1] / (height - 2 * MARGIN_PIXELS))
    centre = (low + high) / 2.0
    # The origin falls on the middle of a whole pixel: the hot point.
    hot_x = math.floor(-centre[0] / pixel + width / 2.0)
    hot_y = math.floor(centre[1] / pixel + height / 2.0)
    centre = numpy.array([-(hot_x + 0.5 - width / 2.0) * pixel, (hot_y + 0.5 - height / 2.0) * pixel])
    return pixel, centre, (hot_x, hot_y)


def set_up_scene(scene, options, pixel, centre):
    width, height = options["size"]
    right, up, view = camera_axes(options["elevation"])
    view_size = pixel * max(width, height)
    # Far enough back, and a ground wide enough, for a model of any units.
    distance = 10.0 * view_size
    camera_data = bpy.data.cameras.new("framesmith camera")
    camera_data.type = "ORTHO"
    camera_data.ortho_scale = view_size
    camera_data.clip_start = distance / 1000.0
    camera_data.clip_end = 2.0 * distance
    camera = bpy.data.objects.new("framesmith camera", camera_data)
    position = right * centre[0] + up * centre[1] - view * distance
    basis = Matrix([list(right), list(up), list(-view)]).transposed()
    camera.matrix_world = Matrix.Translation(Vector(position)) @ basis.to_4x4()
    scene.collection.objects.link(camera)
    scene.camera = camera

    sun_data = bpy.data.lights.new("framesmith sun", "SUN")
    sun_data.energy = 3.0
    sun_data.angle = math.radians(2.0)
    sun = bpy.data.objects.new("framesmith sun", sun_data)
    travel = Vector(sun_travel())
    sun.rotation_euler = travel.to_track_quat("-Z", "Y").to_euler()
    scene.collection.objects.link(sun)

    bpy.ops.mesh.primitive_plane_add(size=1.0, location=(0.0, 0.0, 0.0))
    ground = bpy.context.active_object
    ground.name = "framesmith ground"
    ground.scale = (10.0 * distance, 10.0 * distance, 1.0)
    ground.is_shadow_catcher = True

    world = bpy.data.worlds.new("framesmith world")
    world.use_nodes = True
    scene.world = world

    render = scene.render
    # Cycles alone has a shadow catcher, which the separate shadow needs.
    render.engine = "CYCLES"
    render.resolution_x, render.resolution_y = width, height
    render.resolution_percentage = 100
    render.film_transparent = True
    # Same model, same bytes: no dither noise, no dates in the files.
    render.dither_intensity = 0.0
    for setting in dir(render):
        if setting.startswith("use_stamp"):
            setattr(render, setting, False)
    render.image_settings.file_format = "PNG"
    render.image_settings.color_mode = "RGBA"
    render.image_settings.color_depth = "8"
    render.image_settings.compression = 90
    scene.view_settings.view_transform = "Standard"
    scene.view_settings.look = "None"
    cycles = scene.cycles
    cycles.device = "CPU"
    cycles.samples = options["samples"]
    cycles.use_adaptive_sampling = False
    cycles.seed = 0
    cycles.use_animated_seed = False
    # Debian's Blender has no denoiser; denoising would fail the render.
    cycles.use_denoising = False
    return ground, world


def set_world_light(world, strength):
    background = world.node_tree.nodes["Background"]
    background.inputs["Color"].default_value = (1.0, 1.0, 1.0, 1.0)
    background.inputs["Strength"].default_value = strength


def render_to(scene, path):
    scene.render.filepath = path
    bpy.ops.render.render(write_still=True)
    strip_text(path)


def strip_text(path):
    """Drops the PNG's text chunks: Cycles writes its render times there even
    with every stamp off, and the same model must give the same bytes."""
    with open(path, "rb") as png:
        data = png.read()
    kept = [data[:8]]
    at = 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        end = at + 12 + length
        if data[at + 4:at + 8] not in (b"tEXt", b"zTXt", b"iTXt", b"tIME"):
            kept.append(data[at:end])
        at = end
    with open(path, "wb") as png:
        png.write(b"".join(kept))


def write_grey_png(path, grey, width, height):
    rows = b"".join(b"\x00" + grey[row * width:(row + 1) * width].tobytes() for row in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                  chunk(b"IEND", b""))


def shadow_from(render_path, shadow_path, width, height):
    """The shadow catcher's coverage, 1 - alpha, as black on white."""
    image = bpy.data.images.load(render_path)
    pixels = numpy.empty(width * height * 4, dtype=numpy.float32)
    image.pixels.foreach_get(pixels)
    bpy.data.images.remove(image)
    alpha = numpy.rint(pixels[3::4] * 255.0).astype(numpy.int32)
    grey = (255 - alpha).astype(numpy.uint8).reshape(height, width)[::-1].reshape(-1)  # Blender's rows go up
    write_grey_png(shadow_path, grey, width, height)
    os.remove(render_path)


def main():
    options = parse_arguments(sys.argv)
    if numpy is None:
        raise RenderError("Blender's Python has no numpy: install it (apt-get install python3-numpy)")
    load_model(options["model"])
    scene = bpy.context.scene
    objects = unit_objects()
    if not objects:
        raise RenderError("the model has no objects to render")
    found = animations_by_name(objects)

    plan = []
    actions = []
    for action, (letter, faced, loops) in ACTIONS[options["kind"]].items():
        name = options["actions"].get(action)
        if name is None or name.lower() not in found:
            continue
        shown_name, assignments = found[name.lower()]
        times, length = sample_times(assignments, options["frames"], loops)
        plan.append((assignments, times, faced))
        actions.append({"action": action, "animation": shown_name, "letter": letter, "faced": faced, "loops": loops,
                        "frames": len(times), "milliseconds": round(length / scene.render.fps * 1000.0),
                        "fps": scene.render.fps})
    required = options["require"]
    if required and required not in [entry["action"] for entry in actions]:
        available = ", ".join(sorted(shown for shown, _ in found.values())) or "none"
        raise RenderError("no animation named %s for %s (the model's animations: %s); name one with --action %s=NAME" %
                          (options["actions"].get(required, required), required, available, required))
    if not actions:
        raise RenderError("none of the model's animations is named after an action")

    pose = Pose(objects)
    pixel, centre, hot = framing(scene, objects, pose, plan, options["elevation"], options["size"])
    ground, world = set_up_scene(scene, options, pixel, centre)
    turntable = bpy.data.objects.new("framesmith turntable", None)
    scene.collection.objects.link(turntable)
    for thing in objects:
        if thing.parent is None:
            thing.parent = turntable

    width, height = options["size"]
    folder = options["out"]
    prefix = options["prefix"]
    for entry, (assignments, times, faced) in zip(actions, plan):
        pose.use(assignments)
        for facing in (FACINGS if faced else [PLAIN_FACING]):
            started = time.monotonic()
            turntable.rotation_euler = (0.0, 0.0, turn_angle(facing))
            for index, time_frame in enumerate(times):
                set_time(scene, time_frame)
                digit = str(facing + 1) if options["kind"] == "u" else ""
                name = "%s%s%%s%s.%d" % (prefix, entry["letter"], digit, index)
                # The figure, lit by the sun and a dim sky, over nothing.
                ground.hide_render = True
                set_world_light(world, 0.4)
                for thing in objects:
                    thing.visible_camera = True
                scene.cycles.max_bounces = 4
                render_to(scene, os.path.join(folder, name % "a" + ".png"))
                # Its shadow alone: the figure unseen but casting, on a ground
                # that shows nothing but the shadows it catches.
                ground.hide_render = False
                set_world_light(world, 0.0)
                for thing in objects:
                    thing.visible_camera = False
                scene.cycles.max_bounces = 0
                catcher = os.path.join(folder, name % "s" + ".catcher.png")
                render_to(scene, catcher)
                shadow_from(catcher, os.path.join(folder, name % "s" + ".png"), width, height)
            say("progress", "%s (%s) facing %d: %d frames in %.1fs" %
                (entry["action"], entry["animation"], facing + 1, len(times), time.monotonic() - started))

    say("result", json.dumps({"actions": actions, "hot_point": list(hot),
                              "size": [width, height], "pixel": pixel, "elevation": options["elevation"],
                              "samples": options["samples"]}))


try:
    main()
except RenderError as failure:
    say("error", str(failure))
    sys.exit(1)
