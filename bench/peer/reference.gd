# The reference scene, built the same way as bench/reference/reference_scene.cpp builds it in our
# engine: a static ground, one raycast-wheel car driven from the first step, 100 box triggers that
# count the bodies entering them, 10 falling unit boxes and 100 objects turned by a frame step.
# Run headless with a fixed frame time:  godot3-server --path bench/peer --fixed-fps 60 -s reference.gd
# Bodies keep the engine's defaults (sleeping allowed), as a user of it would leave them; ours
# sleep once at rest too.
# Prints one line: "ms_per_frame=<wall ms per frame> entries=<trigger entries> frames=<n>".
extends SceneTree

const FRAMES = 3000
const LAYER_BODIES = 1
const LAYER_GROUND = 2

var entries = 0
var frames = 0
var started_usec = 0


class Spinner extends Spatial:
	func _process(delta):
		rotate_y(deg2rad(10.0) * delta)


func box_shape(size):
	var cs = CollisionShape.new()
	var b = BoxShape.new()
	b.extents = size * 0.5
	cs.shape = b
	return cs


func _on_body_entered(_body):
	entries += 1


func _init():
	Engine.iterations_per_second = 30
	Engine.physics_jitter_fix = 0.0
	var scene = Spatial.new()
	get_root().add_child(scene)

	var ground = StaticBody.new()
	ground.collision_layer = LAYER_GROUND
	ground.collision_mask = LAYER_BODIES
	ground.translation = Vector3(0, -0.5, 0)
	ground.add_child(box_shape(Vector3(400, 1, 400)))
	scene.add_child(ground)

	# The same tuning as our car controller's defaults, with the scene's own sizes and forces.
	var car = VehicleBody.new()
	car.mass = 800
	car.collision_layer = LAYER_BODIES
	car.collision_mask = LAYER_BODIES | LAYER_GROUND
	car.translation = Vector3(0, 1.5, 0)
	car.add_child(box_shape(Vector3(2, 1, 4)))
	for pos in [Vector3(-1, 0, 1.5), Vector3(1, 0, 1.5), Vector3(-1, 0, -1.5), Vector3(1, 0, -1.5)]:
		var w = VehicleWheel.new()
		w.translation = pos
		w.wheel_radius = 0.4
		w.wheel_rest_length = 0.3
		w.suspension_travel = 0.3
		w.suspension_stiffness = 25.0
		w.damping_relaxation = 2.3
		w.damping_compression = 2.3 * 0.6
		w.wheel_friction_slip = 8.0
		w.wheel_roll_influence = 0.1
		w.suspension_max_force = 1e7
		var rear = pos.z < 0
		w.use_as_traction = rear
		w.use_as_steering = not rear
		car.add_child(w)
		if rear:
			w.engine_force = 1500.0
	scene.add_child(car)

	for i in range(100):
		var a = Area.new()
		a.collision_layer = 0
		a.collision_mask = LAYER_BODIES
		a.translation = Vector3(8 * (i % 10) - 40, 1, 8 * (i / 10) + 5)
		a.add_child(box_shape(Vector3(4, 4, 4)))
		a.connect("body_entered", self, "_on_body_entered")
		scene.add_child(a)

	for i in range(10):
		var b = RigidBody.new()
		b.mass = 1.0
		b.collision_layer = LAYER_BODIES
		b.collision_mask = LAYER_BODIES | LAYER_GROUND
		b.translation = Vector3(2 * i - 10, 3 + i, 20)
		b.add_child(box_shape(Vector3(1, 1, 1)))
		scene.add_child(b)

	for i in range(100):
		var s = Spinner.new()
		s.translation = Vector3(i % 10, 0, -10 - i / 10)
		scene.add_child(s)


func _idle(_delta):
	if frames == 0:
		started_usec = OS.get_ticks_usec()
	frames += 1
	if frames == FRAMES + 1:
		var ms = (OS.get_ticks_usec() - started_usec) / 1000.0 / FRAMES
		print("ms_per_frame=%.4f entries=%d frames=%d" % [ms, entries, FRAMES])
		quit()
	return false
