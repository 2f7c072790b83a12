# Builds the small test figure: a body, a head and a spear pointing forward
# (-Y, the way figures face in Blender), symmetric from left to right but not
# from front to back, with two animations. Saved as .blend, or exported as glTF.
#
#   blender -b --factory-startup --python make_model.py -- OUT.blend|OUT.glb
#       [--names MOVE,ATTACK] [--turned] [--no-move]
import math
import sys

import bpy


def arguments():
    args = sys.argv[sys.argv.index("--") + 1:]
    options = {"out": args[0], "names": ["Move", "Attack"], "turned": False, "no_move": False}
    rest = args[1:]
    while rest:
        flag = rest.pop(0)
        if flag == "--names":
            options["names"] = rest.pop(0).split(",")
        elif flag == "--turned":
            options["turned"] = True
        elif flag == "--no-move":
            options["no_move"] = True
        else:
            raise SystemExit("unknown option " + flag)
    return options


def material(name, colour):
    made = bpy.data.materials.new(name)
    made.diffuse_color = colour + (1.0,)
    made.use_nodes = True
    made.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = colour + (1.0,)
    return made


def part(add, colour, **where):
    add(**where)
    made = bpy.context.active_object
    made.data.materials.append(material(made.name, colour))
    return made


def keyframes(target, action_name, keys):
    target.animation_data_create()
    action = bpy.data.actions.new(action_name)
    action.use_fake_user = True
    target.animation_data.action = action
    for frame, (lift, pitch, reach) in keys:
        target.location = (0.0, -reach, lift)
        target.rotation_euler = (pitch, 0.0, 0.0)
        target.keyframe_insert("location", frame=frame)
        target.keyframe_insert("rotation_euler", frame=frame)
    # Stored as a track of its own, named after the animation, as exporters
    # and the renderer read them.
    track = target.animation_data.nla_tracks.new()
    track.name = action_name
    track.strips.new(action_name, int(keys[0][0]), action)
    target.animation_data.action = None


def main():
    options = arguments()
    bpy.ops.wm.read_factory_settings(use_empty=True)
    parts = [
        part(bpy.ops.mesh.primitive_cube_add, (0.2, 0.3, 0.8), size=1.0, location=(0, 0, 0.9), scale=(0.5, 0.3, 0.6)),
        part(bpy.ops.mesh.primitive_uv_sphere_add, (0.9, 0.7, 0.5), radius=0.25, location=(0, 0, 1.5)),
        part(bpy.ops.mesh.primitive_cube_add, (0.9, 0.2, 0.1), size=1.0, location=(0, -0.5, 1.0), scale=(0.08, 0.8, 0.08)),
        part(bpy.ops.mesh.primitive_cube_add, (0.3, 0.2, 0.1), size=1.0, location=(0, 0, 0.3), scale=(0.3, 0.2, 0.6)),
    ]
    bpy.ops.object.select_all(action="DESELECT")
    for each in parts:
        each.select_set(True)
    bpy.context.view_layer.objects.active = parts[0]
    bpy.ops.object.join()
    figure = bpy.context.active_object
    figure.name = "Figure"
    # The joined figure takes the body's origin; it stands on the world's.
    bpy.context.scene.cursor.location = (0.0, 0.0, 0.0)
    bpy.ops.object.origin_set(type="ORIGIN_CURSOR")
    if options["turned"]:
        figure.data.transform(__import__("mathutils").Matrix.Rotation(math.pi, 4, "Z"))

    first, second = options["names"]
    sign = -1.0 if options["turned"] else 1.0
    if not options["no_move"]:
        keyframes(figure, first, [(1, (0.0, 0.0, 0.0)), (7, (0.15, 0.1 * sign, 0.0)), (13, (0.0, 0.0, 0.0))])
    keyframes(figure, second, [(1, (0.0, 0.0, 0.0)), (5, (0.0, 0.4 * sign, 0.3 * sign)), (9, (0.0, 0.0, 0.0))])
    figure.location = (0, 0, 0)
    figure.rotation_euler = (0, 0, 0)

    out = options["out"]
    if out.endswith(".blend"):
        bpy.ops.wm.save_as_mainfile(filepath=out)
    else:
        bpy.ops.export_scene.gltf(filepath=out, export_animations=True, export_nla_strips=True)


main()
